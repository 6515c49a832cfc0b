"""Whole sessions against the simulated IDE and the example project."""
from __future__ import annotations

import struct
from pathlib import Path

import pytest

import rako

from conftest import SIM, processes_on, wait_until


def test_whole_session(ide: rako.Connection, project: Path) -> None:
    ide.load_project(str(project))
    assert ide.groups() == ["Startup", "Source"]
    assert ide.files("Source") == ["src/main.c", "src/led.c"]

    lines = list(ide.build_lines(rebuild=True))
    assert any(line.startswith("compiling main.c") for line in lines)
    assert lines[-1].endswith("0 Error(s), 0 Warning(s).")
    assert ide.build_output().splitlines() == lines

    steps = []
    ide.flash(on_progress=steps.append)
    assert steps[0].kind == rako.Progress.INIT and steps[-1].kind == rako.Progress.STOP
    assert [s.value for s in steps if s.kind == rako.Progress.SET][-1] == 100

    ide.enter_debug()
    created = ide.create_breakpoint("led_toggle")
    assert created.enabled and created.type == rako.BreakpointType.EXEC
    assert [b.tick_mark for b in ide.breakpoints()] == [created.tick_mark]

    ide.run()
    stop = ide.wait_for_stop()
    assert stop.reason == rako.StopReason.EXEC and stop.tick_mark == created.tick_mark
    assert ide.address_to_line(stop.pc).function == "led_toggle"
    assert [frame.function for frame in ide.stack()][:2] == ["led_toggle", "main"]

    address = ide.evaluate("&blinks").value
    blinks = ide.evaluate("blinks")
    assert blinks.type == rako.ValueType.UINT
    assert struct.unpack("<I", ide.read_memory(address, 4))[0] == blinks.value

    ide.write_memory(address, struct.pack("<I", 41))
    assert ide.evaluate("blinks + 1").value == 42

    registers = {r.name: r for r in ide.registers()}
    assert registers["XTAL"].value == 12000000
    assert ide.read_register("XTAL").value == 12000000

    stepped = ide.step_line()
    assert stepped is not None and stepped.reason == rako.StopReason.UNDEFINED
    ide.delete_breakpoint(created)
    assert ide.breakpoints() == []
    ide.exit_debug()


def test_failing_build_raises_with_its_detail_and_output(ide: rako.Connection, project: Path) -> None:
    (project.parent / "src" / "led.c").write_text('#error "LED pin not configured"\n')
    ide.load_project(str(project))
    with pytest.raises(rako.BuildFailed) as failed:
        ide.build()
    error = failed.value
    assert isinstance(error, rako.CommandError)
    assert error.remote_status == rako.RemoteStatus.BUILD_FAILED
    assert error.remote_status_name == "DR_STATUS_BUILD_FAILED"
    assert "Build failed with errors" in error.detail
    assert "src/led.c(1): error: LED pin not configured" in error.output


def test_streamed_failing_build_yields_its_lines_then_raises(ide: rako.Connection, project: Path) -> None:
    (project.parent / "src" / "led.c").write_text('#error "broken"\n')
    ide.load_project(str(project))
    seen = []
    with pytest.raises(rako.BuildFailed):
        for line in ide.build_lines():
            seen.append(line)
    assert "Target not created." in seen


def test_remote_failure_carries_the_error_record(ide: rako.Connection, tmp_path: Path) -> None:
    with pytest.raises(rako.CommandError) as failed:
        ide.load_project(str(tmp_path / "missing.dr2"))
    error = failed.value
    assert error.status == rako.Status.COMMAND_ERROR
    assert error.command_name == "PRJ_LOAD"
    assert error.remote_status == rako.RemoteStatus.NOT_FOUND
    assert "missing.dr2" in error.detail
    assert "DR_STATUS_NOT_FOUND" in str(error)


def test_memory_outside_the_target_raises(ide: rako.Connection, project: Path) -> None:
    ide.load_project(str(project))
    ide.build()
    ide.enter_debug()
    with pytest.raises(rako.MemoryAccessError) as failed:
        ide.read_memory(0x90000000, 16)
    assert failed.value.address == 0x90000000


def test_close_with_terminate_ends_the_launched_ide(library: rako.Library) -> None:
    connection = library.open("ending", ide=str(SIM))
    assert wait_until(lambda: len(processes_on(connection.port)) == 1)
    connection.close(terminate=True)
    assert wait_until(lambda: processes_on(connection.port) == [])
    with pytest.raises(rako.ConnectionLost):
        connection.drwire_version()


def test_no_ide_listening_raises_connect_error(library: rako.Library) -> None:
    from conftest import free_ports

    port = free_ports(1)[0]
    with pytest.raises(rako.ConnectError) as failed:
        library.open("nobody", port=port)
    assert "127.0.0.1:%d: nothing accepts connections there" % port in str(failed.value)


def test_option_items_read_and_write(ide: rako.Connection, project: Path) -> None:
    ide.load_project(str(project))
    target = "Blinky Simulator"
    assert ide.get_option(rako.Option.CDEF, target) == "SIMULATION"
    assert ide.get_option(rako.Option.CDEF, target, "Source", "src/led.c") == "LED_ACTIVE_HIGH"
    ide.set_option(rako.Option.CDEF, "SIMULATION FAST", target)
    assert ide.get_option(rako.Option.CDEF, target) == "SIMULATION FAST"
    with pytest.raises(rako.CommandError) as refused:
        ide.set_option(rako.Option.MEMRANGES, "ROM(0,1)", target)
    assert refused.value.remote_status == rako.RemoteStatus.WRITE_PROTECTED
