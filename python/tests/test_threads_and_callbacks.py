"""Callbacks that fail, threads with their own records, and a lost IDE."""
from __future__ import annotations

import logging
import os
import signal
import subprocess
import sys
import threading
from pathlib import Path

import pytest

import rako

from conftest import SIM, processes_on, wait_until


def test_exception_in_a_callback_is_logged_and_dropped(
    library: rako.Library, project: Path, caplog: pytest.LogCaptureFixture
) -> None:
    calls = []

    def broken(n: rako.Notification) -> None:
        calls.append(n)
        raise RuntimeError("host bug")

    with caplog.at_level(logging.ERROR, logger="rako"), library.open(
        "broken", ide=str(SIM), on_notification=broken
    ) as ide:
        ide.load_project(str(project))
        ide.build()  # reports and build output reach the broken callback
        assert ide.groups() == ["Startup", "Source"]
    assert calls
    assert "host bug" in caplog.text


def test_each_thread_keeps_its_own_error_record(ide: rako.Connection, project: Path, tmp_path: Path) -> None:
    ide.load_project(str(project))
    barrier = threading.Barrier(2)
    records = {}

    def fail_with(name: str, call) -> None:
        try:
            call()
        except rako.CommandError:
            pass
        barrier.wait()  # both have failed before either reads its record
        records[name] = ide.last_error()

    threads = [
        threading.Thread(target=fail_with, args=("load", lambda: ide.load_project(str(tmp_path / "nope.dr2")))),
        threading.Thread(target=fail_with, args=("group", lambda: ide.remove_group("no such group"))),
    ]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert records["load"].command == rako.Code.PRJ_LOAD and "nope.dr2" in records["load"].detail
    assert records["group"].command == rako.Code.PRJ_DEL_GROUP
    assert records["group"].status == rako.RemoteStatus.NOT_FOUND


def test_a_lost_ide_raises_connection_lost(library: rako.Library, served_port: int) -> None:
    lost = threading.Event()
    with library.open("lost", port=served_port, on_disconnect=lost.set) as ide:
        assert ide.drwire_version()[0] >= 2
        for pid in processes_on(served_port):
            os.kill(pid, signal.SIGKILL)
        assert lost.wait(10)
        with pytest.raises(rako.ConnectionLost):
            ide.drwire_version()
        assert ide.losses == 1


def test_notifications_iterate_a_queue(ide: rako.Connection, project: Path) -> None:
    ide.load_project(str(project))
    ide.build()
    codes = [n.code for n in ide.notifications(queue=1, timeout=0.5)]
    assert rako.Code.PRJ_BUILD_OUTPUT in codes and rako.Code.PRJ_BUILD_COMPLETE in codes


def test_missing_library_names_what_was_searched(tmp_path: Path) -> None:
    script = "import rako\ntry:\n    rako.Library()\nexcept rako.LibraryNotFound as e:\n    print(e)\n"
    env = dict(os.environ, RAKO_LIBRARY=str(tmp_path / "libRAKO.so"), LD_LIBRARY_PATH="")
    out = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, check=True).stdout
    assert "RAKO_LIBRARY" in out and str(tmp_path / "libRAKO.so") in out
