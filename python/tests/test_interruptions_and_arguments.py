"""Rigs side by side, Ctrl+C and callback exceptions in long commands,
argument checks before anything is sent, and what errors and stops carry."""
from __future__ import annotations

import os
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path
from typing import Any, Callable, List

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


def test_failed_build_and_memory_errors_do_not_read_success(ide: rako.Connection, project: Path) -> None:
    (project.parent / "src/led.c").open("a").write("#error broken on purpose\n")
    ide.load_project(project)
    with pytest.raises(rako.BuildFailed) as failed:
        ide.build()
    assert failed.value.status == rako.Status.COMMAND_ERROR
    assert failed.value.remote_status == rako.RemoteStatus.BUILD_FAILED


def test_stop_carries_its_source_place(ide: rako.Connection, project: Path) -> None:
    ide.load_project(project)
    ide.build()
    ide.enter_debug()
    stop = ide.run_to("led_toggle")
    assert stop.file.endswith("led.c") and stop.function == "led_toggle" and stop.line > 0
    with pytest.raises(rako.MemoryAccessError) as failed:
        ide.read_memory(0x50000000, 4)
    assert failed.value.status == rako.Status.COMMAND_ERROR


def _checks() -> List[Any]:
    def breakpoint_count(count: int) -> Callable[[rako.Connection], object]:
        return lambda ide: ide.create_breakpoint("led_toggle", count=count)

    return [
        ("count 2**40", breakpoint_count(2 ** 40), OverflowError),
        ("count -1", breakpoint_count(-1), OverflowError),
        ("register value 2**40", lambda ide: ide.write_register("XTAL", 2 ** 40), OverflowError),
        ("address 2**64", lambda ide: ide.read_memory(2 ** 64, 4), OverflowError),
        ("read past the top", lambda ide: ide.read_memory(2 ** 64 - 2, 4), OverflowError),
        ("NUL in an expression", lambda ide: ide.evaluate("blinks\0junk"), ValueError),
        ("NUL in a project path", lambda ide: ide.load_project("a\0b.dr2"), ValueError),
    ]


@pytest.mark.parametrize("name,call,error", _checks(), ids=[c[0] for c in _checks()])
def test_values_out_of_range_raise_before_anything_is_sent(ide: rako.Connection, project: Path, name: str,
                                                           call: Callable[[rako.Connection], object],
                                                           error: type) -> None:
    ide.load_project(project)
    ide.build()
    ide.enter_debug()
    with pytest.raises(error):
        call(ide)
    before = ide.breakpoints()
    assert before == []  # nothing was created with a wrapped count


def test_paths_and_program_names(library: rako.Library, project: Path, tmp_path: Path,
                                 monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setenv("PATH", str(SIM.parent) + os.pathsep + os.environ.get("PATH", ""))
    with library.open(ide="rako-sim", log=tmp_path / "traffic.log") as ide:
        ide.load_project(project)  # a pathlib.Path
        assert ide.groups() == ["Startup", "Source"]
    assert (tmp_path / "traffic.log").stat().st_size > 0
    with pytest.raises(rako.ConnectError, match="no such program on PATH"):
        library.open(ide="no-such-ide-program")
    with pytest.raises(ValueError, match="port must be from 1 to 65535"):
        library.open(port=99999)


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
