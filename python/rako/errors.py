"""Exceptions raised by the binding."""
from __future__ import annotations

from typing import List, Optional

from ._constants import Status, code_name, remote_status_name


class RakoError(Exception):
    """Base class of every error the binding raises."""


class LibraryNotFound(RakoError, OSError):
    """The RAKO shared library could not be loaded."""

    def __init__(self, tried: List[str]) -> None:
        self.tried = tried
        super().__init__(
            "cannot load the RAKO library; set RAKO_LIBRARY to its path. Tried: " + "; ".join(tried)
        )


def status_text(status: int) -> str:
    try:
        return Status(status).name
    except ValueError:
        return "unknown status %d" % status


class CommandError(RakoError):
    """A library call failed.

    Carries the library status of the call and the calling thread's error
    record: the command it names, the IDE's status and its name, and the
    detail lines.
    """

    def __init__(
        self,
        call: str,
        status: int,
        command: int = 0,
        remote_status: int = 0,
        detail: str = "",
        text: Optional[str] = None,
    ) -> None:
        self.call = call
        self.status = status
        self.status_text = text or status_text(status)
        self.command = command
        self.command_name = code_name(command)
        self.remote_status = remote_status
        self.remote_status_name = remote_status_name(remote_status)
        self.detail = detail
        message = "%s failed: %s" % (call, self.status_text)
        if command or remote_status or detail:
            message += " (command %s, %s)" % (self.command_name, self.remote_status_name)
        if detail.strip():
            message += ": " + " / ".join(line for line in detail.splitlines() if line.strip())
        super().__init__(message)


class BuildFailed(CommandError):
    """A build, rebuild or clean ended with errors or was cancelled; `output` holds its text."""

    def __init__(self, call: str, command: int, remote_status: int, detail: str, output: str) -> None:
        self.output = output
        # The call ran to its end; the IDE's outcome is a failure all the same.
        super().__init__(call, Status.COMMAND_ERROR, command, remote_status, detail, text="build did not succeed")


class MemoryAccessError(CommandError):
    """The IDE reported a memory access error inside a memory answer."""

    def __init__(self, call: str, address: int, error: int) -> None:
        self.address = address
        self.error = error
        super().__init__(call, Status.COMMAND_ERROR, text="memory access error %d at 0x%08X" % (error, address))


class ConnectError(RakoError):
    """The connection could not be opened (the IDE could not be launched or reached)."""


class ConnectionLost(CommandError):
    """The connection to the IDE was lost before or while the call ran."""


class StopTimeout(RakoError, TimeoutError):
    """The target did not stop within the time given."""
