"""Rigs side by side, Ctrl+C and callback exceptions in long commands, the
connection limit, a restart, and the notification deadline."""
from __future__ import annotations

import os
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path
from typing import List

import pytest

import rako

from conftest import SIM, processes_on, wait_until

RIG = """
import sys, rako
with rako.Library() as lib, lib.open(ide=sys.argv[1]) as ide:
    ide.load_project(sys.argv[2])
    ide.build()
    ide.enter_debug()
    print(ide.port, ide.evaluate("max_delay").value, flush=True)
"""


def slow_project(tmp_path: Path, files: int = 150) -> Path:
    """A project whose build takes seconds: one output line per file."""
    folder = tmp_path / "slow"
    (folder / "src").mkdir(parents=True)
    lines = ["[project]", "name = Slow", "", "[group Source]", "file = src/main.c"]
    (folder / "src/main.c").write_text("int main(void)\n{\n    while (1) {\n    }\n}\n")
    for i in range(1, files + 1):
        lines.append("file = src/f%d.c" % i)
        (folder / ("src/f%d.c" % i)).write_text("int f%d(void) { return 1; }\n" % i)
    (folder / "slow.dr2").write_text("\n".join(lines) + "\n")
    return folder / "slow.dr2"


def test_two_rigs_launching_at_once_each_get_their_own_ide(project: Path) -> None:
    env = dict(os.environ, PYTHONPATH=str(Path(rako.__file__).resolve().parents[1]))
    rigs = [subprocess.Popen([sys.executable, "-c", RIG, str(SIM), str(project)], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=env, text=True) for _ in range(2)]
    results = [rig.communicate(timeout=60) for rig in rigs]
    for rig, (out, err) in zip(rigs, results):
        assert rig.returncode == 0, err
    ports = [int(out.split()[0]) for out, _ in results]
    assert ports[0] != ports[1]
    assert [out.split()[1] for out, _ in results] == ["3", "3"]


@pytest.mark.parametrize("build", ["build", "rebuild"])
def test_exception_in_on_line_cancels_the_build_and_is_raised(ide: rako.Connection, tmp_path: Path,
                                                               build: str) -> None:
    ide.load_project(slow_project(tmp_path))
    seen: List[str] = []

    def on_line(line: str) -> None:
        seen.append(line)
        if len(seen) == 3:
            raise ValueError("enough")

    start = time.monotonic()
    with pytest.raises(ValueError, match="enough"):
        getattr(ide, build)(on_line)
    assert time.monotonic() - start < 3.0
    assert len(seen) == 3 and seen[1].startswith("compiling")
    # The connection serves the next command, and the build was cancelled.
    assert ide.is_open
    result = ide.build()
    assert result.status == 0


def test_ctrl_c_during_build_cancels_it_at_once(ide: rako.Connection, tmp_path: Path) -> None:
    ide.load_project(slow_project(tmp_path))
    seen: List[str] = []
    timer = threading.Timer(0.5, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    start = time.monotonic()
    try:
        with pytest.raises(KeyboardInterrupt):
            ide.rebuild(seen.append)
    finally:
        timer.cancel()
    assert time.monotonic() - start < 3.0
    assert seen and "target" in seen[0]
    assert "Build cancelled." not in seen  # raised first, before the cancel's own line
    ide.clean()  # the connection works on


def test_eleventh_connection_says_so(library: rako.Library) -> None:
    opened = [library.open("c%d" % i, ide=str(SIM)) for i in range(10)]
    try:
        with pytest.raises(rako.ConnectError, match="holds 10 connections already"):
            library.open("eleventh", ide=str(SIM))
    finally:
        for c in opened:
            c.close()


def test_command_errors_after_a_restart_are_not_connection_lost(ide: rako.Connection, project: Path) -> None:
    for pid in processes_on(ide.port):
        os.kill(pid, signal.SIGKILL)
    assert wait_until(lambda: ide.losses == 1)
    assert wait_until(lambda: len(processes_on(ide.port)) == 1)  # restarted
    with pytest.raises(rako.CommandError) as failed:
        ide.evaluate("blinks")  # no project in the new IDE
    assert not isinstance(failed.value, rako.ConnectionLost)


def test_notifications_time_out_is_a_deadline(ide: rako.Connection, project: Path) -> None:
    ide.load_project(project)
    ide.build()
    ide.enter_debug()
    ide.run()  # the example sends agent messages as it runs
    start = time.monotonic()
    list(ide.notifications(queue=1, timeout=0.5))
    assert time.monotonic() - start < 1.5
    start = time.monotonic()
    assert list(ide.notifications(queue=2, timeout=5.0, idle=0.01)) is not None
    assert time.monotonic() - start < 5.5
