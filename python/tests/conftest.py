"""Fixtures: the built library, the simulated IDE and a copy of the example project.

The test command sets RAKO_LIBRARY, RAKO_SIM, RAKO_INCLUDE_DIR and
RAKO_EXAMPLE_PROJECT; run by hand, they default to the build tree.
"""
from __future__ import annotations

import os
import random
import shutil
import signal
import socket
import subprocess
import time
from pathlib import Path
from typing import Iterator, List

import pytest

import rako

REPO = Path(__file__).resolve().parents[2]


def _setting(name: str, default: Path) -> Path:
    return Path(os.environ.get(name) or default)


SIM = _setting("RAKO_SIM", REPO / "build/default/bin/rako-sim")
INCLUDE_DIR = _setting("RAKO_INCLUDE_DIR", REPO / "lib/protocol")
EXAMPLE_PROJECT = _setting("RAKO_EXAMPLE_PROJECT", REPO / "examples/project")
os.environ.setdefault("RAKO_LIBRARY", str(REPO / "build/default/lib/libRAKO.so"))


def free_ports(count: int) -> List[int]:
    """`count` consecutive ports nobody listens on, picked at random so that
    test runs side by side do not meet."""
    for _ in range(100):
        base = random.randint(32000, 42000)
        ports = list(range(base, base + count))
        if all(_free(p) for p in ports):
            return ports
    raise RuntimeError("no free ports")


def _free(port: int) -> bool:
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            return False
    return True


def processes_on(port: int) -> List[int]:
    """Pids of simulated IDEs started for `port`."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            argv = (entry / "cmdline").read_bytes().split(b"\0")
            state = (entry / "stat").read_text().split()[2]
        except OSError:
            continue
        if state != "Z" and any(a.endswith(b"rako-sim") for a in argv[:1]) and b"-s%d" % port in argv:
            found.append(int(entry.name))
    return found


def wait_until(condition, timeout: float = 10.0) -> bool:
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.02)
    return condition()


@pytest.fixture
def project(tmp_path: Path) -> Path:
    """A private copy of the example project; returns its .dr2."""
    copy = tmp_path / "project"
    shutil.copytree(EXAMPLE_PROJECT, copy)
    return copy / "blinky.dr2"


@pytest.fixture
def library() -> Iterator[rako.Library]:
    ports = free_ports(10)
    with rako.Library(ports[0], ports[-1]) as lib:
        yield lib


@pytest.fixture
def ide(library: rako.Library) -> Iterator[rako.Connection]:
    """A connection to a simulated IDE that the library launched."""
    with library.open("pytest", ide=str(SIM)) as connection:
        yield connection


@pytest.fixture
def served_port() -> Iterator[int]:
    """A simulated IDE started by the test (not by the library), and its port."""
    port = free_ports(1)[0]
    process = subprocess.Popen([str(SIM), "-j0", "-s%d" % port])
    try:
        assert wait_until(lambda: not _free(port), 5.0), "the simulated IDE did not listen"
        yield port
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGKILL)
        process.wait()
