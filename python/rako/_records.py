"""The packed little-endian records of the public C header as ctypes structures.

Records that end in a one-element array (AMEM, SERIO, PRJDATA, TRNOPT,
AFLMAP, AVTR) are sized as in C; longer ones are built in a larger buffer
with :func:`record_buffer`. The test suite checks every size and field
offset against the header.
"""
from __future__ import annotations

import ctypes
from ctypes import c_char, c_double, c_float, c_int32, c_int64, c_ubyte, c_uint16, c_uint32, c_uint64
from typing import TYPE_CHECKING, List, Type, TypeVar

from ._constants import MAX_DATA


class _Record(ctypes.LittleEndianStructure):
    _pack_ = 1


class DRWIRE_MSG(_Record):
    _fields_ = [
        ("nTotalLen", c_uint32),
        ("nCode", c_uint32),
        ("nDataLen", c_uint32),
        ("nReserved1", c_uint32),
        ("nReserved2", c_uint32),
        ("nReserved3", c_uint64),
        ("nReserved4", c_uint32),
        ("aData", c_ubyte * MAX_DATA),
    ]


class SSTR(_Record):
    _fields_ = [("nLen", c_int32), ("szStr", c_char * 256)]


if TYPE_CHECKING or not hasattr(ctypes, "LittleEndianUnion"):
    # Before Python 3.11 only the host's order exists, which is the wire's
    # on the little-endian hosts the IDE runs on.
    _LittleEndianUnion = ctypes.Union
else:
    _LittleEndianUnion = ctypes.LittleEndianUnion


class _TvalValue(_LittleEndianUnion):
    _pack_ = 1
    _fields_ = [
        ("u32", c_uint32),
        ("i32", c_int32),
        ("f", c_float),
        ("d", c_double),
        ("u64", c_uint64),
        ("i64", c_int64),
        ("raw", c_ubyte * 8),
    ]


class TVAL(_Record):
    _fields_ = [("vType", c_uint32), ("value", _TvalValue)]


class VSET(_Record):
    _fields_ = [("val", TVAL), ("str", SSTR)]


class AMEM(_Record):
    _fields_ = [
        ("nAddr", c_uint64),
        ("nBytes", c_uint32),
        ("nErrAddr", c_uint64),
        ("nErr", c_uint32),
        ("aBytes", c_ubyte * 1),
    ]


class SERIO(_Record):
    _fields_ = [("nChannel", c_uint16), ("nReserved", c_uint16), ("nCount", c_uint32), ("aBytes", c_ubyte * 1)]


class BKPARM(_Record):
    _fields_ = [
        ("eType", c_uint32),
        ("nCount", c_uint32),
        ("nAccSize", c_uint32),
        ("nExprLen", c_uint32),
        ("nCmdLen", c_uint32),
        ("szText", c_char * 1024),
    ]


class BKRSP(_Record):
    _fields_ = [
        ("eType", c_uint32),
        ("nCount", c_uint32),
        ("bEnabled", c_uint32),
        ("nTickMark", c_uint32),
        ("nAddress", c_uint64),
        ("nExprLen", c_uint32),
        ("szExpr", c_char * 512),
    ]


class BKCHG(_Record):
    _fields_ = [("eChange", c_uint32), ("nTickMark", c_uint32), ("aReserved", c_ubyte * 32)]


class PRJDATA(_Record):
    _fields_ = [("nLen", c_uint32), ("nCode", c_uint32), ("szNames", c_char * 1)]


class TRNOPT(_Record):
    _fields_ = [
        ("eOption", c_uint32),
        ("iTarget", c_uint32),
        ("iGroup", c_uint32),
        ("iFile", c_uint32),
        ("iItem", c_uint32),
        ("szBuffer", c_char * 1),
    ]


class DBGTGTOPT(_Record):
    _fields_ = [("nFlags", c_uint32), ("aReserved", c_ubyte * 40)]


class iSTACKENUM(_Record):
    _fields_ = [("nFlags", c_uint32), ("aReserved", c_ubyte * 28)]


class STACKENUM(_Record):
    _fields_ = [("nItem", c_uint32), ("nAdr", c_uint64), ("nRetAdr", c_uint64), ("aReserved", c_ubyte * 28)]


class ADRMTFL(_Record):
    _fields_ = [("nFlags", c_uint32), ("nAdr", c_uint64), ("aReserved", c_ubyte * 28)]


class AFLMAP(_Record):
    _fields_ = [
        ("nLine", c_uint32),
        ("nAdr", c_uint64),
        ("iFile", c_uint32),
        ("iFunc", c_uint32),
        ("aReserved", c_ubyte * 20),
        ("szText", c_char * 1),
    ]


class iSHOWSYNC(_Record):
    _fields_ = [("nAdr", c_uint64), ("nFlags", c_uint32), ("aReserved", c_ubyte * 28)]


class iVTRENUM(_Record):
    _fields_ = [("nFlags", c_uint32), ("aReserved", c_ubyte * 28)]


class AVTR(_Record):
    _fields_ = [
        ("bValue", c_uint32, 1),
        ("vtrType", c_uint32, 8),
        ("vtrFrq", c_uint32, 1),
        ("vtrClock", c_uint32, 1),
        ("vtrNo", c_uint32, 16),
        ("nUnused", c_uint32, 5),
        ("aReserved", c_ubyte * 28),
        ("value", TVAL),
        ("szName", c_char * 1),
    ]


class BPREASON(_Record):
    _fields_ = [
        ("aReserved", c_ubyte * 12),
        ("eReason", c_uint32),
        ("nPC", c_uint64),
        ("nAdr", c_uint64),
        ("nBpNum", c_uint32),
        ("nTickMark", c_uint32),
    ]


class iWAKE(_Record):
    _fields_ = [("aBytes", c_ubyte * 44)]


#: Every record of the header, for the layout check.
RECORDS: List[Type[ctypes.Structure]] = [
    DRWIRE_MSG, SSTR, TVAL, VSET, AMEM, SERIO, BKPARM, BKRSP, BKCHG, PRJDATA, TRNOPT, DBGTGTOPT,
    iSTACKENUM, STACKENUM, ADRMTFL, AFLMAP, iSHOWSYNC, iVTRENUM, AVTR, BPREASON, iWAKE,
]

R = TypeVar("R", bound=ctypes.Structure)


def record_buffer(record: Type[R], tail: int) -> R:
    """A zeroed record with `tail` bytes of room behind its fixed part.

    `tail` counts from the start of the record's one-element array, so
    ``record_buffer(AMEM, n)`` holds an AMEM with n data bytes.
    """
    fixed = ctypes.sizeof(record) - 1
    raw = (c_ubyte * (fixed + max(tail, 1)))()
    return record.from_buffer(raw)


def tail_offset(record: Type[ctypes.Structure]) -> int:
    """Offset of the one-element array that ends a variable-length record."""
    last = record._fields_[-1][0]
    return int(getattr(record, last).offset)


def read_c_string(data: bytes) -> str:
    """The text up to the first NUL, decoded leniently."""
    end = data.find(b"\0")
    return (data if end < 0 else data[:end]).decode("utf-8", "replace")
