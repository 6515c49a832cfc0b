"""Reading the notifications the library hands to the callback.

Lengths inside a message come from the IDE: every read is bounded by the
message's own data length.
"""
from __future__ import annotations

import ctypes
import struct
from typing import Optional, Tuple

from ._constants import HEADER_SIZE, MAX_DATA, PREFIX_SIZE, Code, Progress, StopReason
from ._records import BPREASON, read_c_string
from .types import Notification, ProgressStep, Stop

_PROGRESS_KINDS = {
    Code.PRJ_PBAR_INIT: Progress.INIT,
    Code.PRJ_PBAR_TEXT: Progress.TEXT,
    Code.PRJ_PBAR_SET: Progress.SET,
    Code.PRJ_PBAR_STOP: Progress.STOP,
}


def message_at(address: int) -> Tuple[int, bytes]:
    """The code and data of the message at `address`."""
    _total, code, length = struct.unpack_from("<III", ctypes.string_at(address, 12))
    length = min(length, MAX_DATA)
    return code, ctypes.string_at(address + HEADER_SIZE, length)


def _word(data: bytes, offset: int) -> int:
    return int(struct.unpack_from("<I", data, offset)[0]) if len(data) >= offset + 4 else 0


def notification(code: int, data: bytes) -> Notification:
    return Notification(code=code, command=_word(data, 0), status=_word(data, 4), data=data)


def _counted_text(data: bytes, length_at: int, text_at: int) -> str:
    length = min(_word(data, length_at), max(len(data) - text_at, 0))
    return read_c_string(data[text_at : text_at + length] + b"\0")


def build_line(data: bytes) -> str:
    """The text of a build output message (PRJDATA: length, code, text)."""
    return _counted_text(data, 0, 8)


def progress_step(data: bytes) -> Optional[ProgressStep]:
    """A progress report: kind from its command word, value at 8, text at 16/20."""
    kind = _PROGRESS_KINDS.get(_word(data, 0))  # type: ignore[call-overload]
    if kind is None:
        return None
    return ProgressStep(kind=kind, value=_word(data, 8), text=_counted_text(data, 16, 20))


def stop_report(n: Notification) -> Optional[Stop]:
    """The stop reason of a DBG_STOP_EXECUTION report, if `n` is one."""
    if n.code != Code.ASYNC_MSG or n.command != Code.DBG_STOP_EXECUTION:
        return None
    if len(n.data) < PREFIX_SIZE + ctypes.sizeof(BPREASON):
        return None
    reason = BPREASON.from_buffer_copy(n.data, PREFIX_SIZE)
    return Stop(
        reason=StopReason(reason.eReason),
        pc=reason.nPC,
        address=reason.nAdr,
        breakpoint=reason.nBpNum,
        tick_mark=reason.nTickMark,
    )
