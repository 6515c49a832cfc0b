"""Remote control of the Dralo IDE from Python, over the RAKO library.

    import rako

    with rako.Library() as lib, lib.open(ide="rako-sim") as ide:
        ide.load_project("blinky.dr2")
        for line in ide.build_lines():
            print(line)
        ide.enter_debug()
        stop = ide.run_to("led_toggle")
        print(hex(stop.pc), ide.evaluate("blinks").value)
"""
from ._constants import (
    BreakpointType,
    BuildCompletion,
    Callback,
    Change,
    Code,
    Mode,
    Option,
    Progress,
    RemoteStatus,
    Status,
    StopReason,
    ValueType,
    code_name,
    remote_status_name,
)
from ._records import RECORDS
from .connection import Connection, Library
from .errors import (
    BuildFailed,
    CommandError,
    ConnectError,
    ConnectionLost,
    LibraryNotFound,
    MemoryAccessError,
    RakoError,
    StopTimeout,
)
from .types import (
    Breakpoint,
    BuildResult,
    ErrorRecord,
    Notification,
    ProgressStep,
    Register,
    SourceLine,
    StackFrame,
    Stop,
    Value,
)

__version__ = "2.7.0"

__all__ = [
    "Library", "Connection",
    "RakoError", "CommandError", "BuildFailed", "MemoryAccessError", "ConnectError", "ConnectionLost",
    "LibraryNotFound", "StopTimeout",
    "Breakpoint", "BuildResult", "ErrorRecord", "Notification", "ProgressStep", "Register", "SourceLine",
    "StackFrame", "Stop", "Value",
    "BreakpointType", "BuildCompletion", "Callback", "Change", "Code", "Mode", "Option", "Progress",
    "RemoteStatus", "Status", "StopReason", "ValueType", "code_name", "remote_status_name", "RECORDS",
]
