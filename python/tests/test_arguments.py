"""Argument checks before anything is sent, paths and program names, and
what errors and stops carry."""
from __future__ import annotations

import os
from pathlib import Path
from typing import Any, Callable, List

import pytest

import rako

from conftest import SIM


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
