"""Codes and enumerations of the public C header, as Python enums.

The test suite compiles a small C program from these tables against the
header and compares every value, so the two cannot drift apart.
"""
from __future__ import annotations

from enum import IntEnum, IntFlag
from typing import Dict, Type, Union

HEADER_SIZE = 32
MAX_DATA = 32768
MAX_MSG = HEADER_SIZE + MAX_DATA
PREFIX_SIZE = 8
MAX_CONNECTIONS = 10
TEXT_BUFFER_MIN = 1024
ERROR_TEXT_MAX = 1024
SSTR_UNIT = 260
AVTR_UNIT = 45
BKRSP_SLOT = 540
STACK_SLOT = 48
WAIT_FOREVER = -1

#: Python name -> C macro name, for the header check.
SIZES = {
    "HEADER_SIZE": "DRWIRE_HEADER_SIZE",
    "MAX_DATA": "DRWIRE_MAX_DATA",
    "MAX_MSG": "DRWIRE_MAX_MSG",
    "PREFIX_SIZE": "DRWIRE_PREFIX_SIZE",
    "MAX_CONNECTIONS": "RAKO_MAX_CONNECTIONS",
    "TEXT_BUFFER_MIN": "RAKO_TEXT_BUFFER_MIN",
    "ERROR_TEXT_MAX": "RAKO_ERROR_TEXT_MAX",
    "SSTR_UNIT": "RAKO_SSTR_UNIT",
    "AVTR_UNIT": "RAKO_AVTR_UNIT",
    "BKRSP_SLOT": "RAKO_BKRSP_SLOT",
    "STACK_SLOT": "RAKO_STACK_SLOT",
}


class Status(IntEnum):
    """Library status, the result of every export."""

    SUCCESS = 0
    FAILED = 1
    NOT_SUPPORTED = 2
    NOT_INIT = 3
    TIMEOUT = 4
    INVALID_CONTEXT = 5
    INVALID_PARAM = 6
    BUFFER_TOO_SMALL = 7
    CALLBACK_IN_USE = 8
    COMMAND_ERROR = 9


class Callback(IntEnum):
    """Type of a notification callback call."""

    ASYNC_MSG = 1
    DISCONNECTED = 2
    BUILD_OUTPUT = 3
    PBAR = 4


class Mode(IntEnum):
    """Connection mode, passed to the IDE on its command line."""

    NORMAL = 0
    LABVIEW = 1


class Code(IntEnum):
    """Message codes of the wire protocol."""

    NULL_CMD = 0x0000
    GEN_GET_VERSION = 0x0001
    GEN_UI_UNLOCK = 0x0002
    GEN_UI_LOCK = 0x0003
    GEN_HIDE = 0x0004
    GEN_SHOW = 0x0005
    GEN_RESTORE = 0x0006
    GEN_MINIMIZE = 0x0007
    GEN_MAXIMIZE = 0x0008
    GEN_EXIT = 0x0009
    GEN_GET_EXTVERSION = 0x000A
    GEN_CPLX_COMPLETE = 0x000C
    PRJ_LOAD = 0x1000
    PRJ_CLOSE = 0x1001
    PRJ_ADD_GROUP = 0x1002
    PRJ_DEL_GROUP = 0x1003
    PRJ_ADD_FILE = 0x1004
    PRJ_DEL_FILE = 0x1005
    PRJ_BUILD = 0x1006
    PRJ_REBUILD = 0x1007
    PRJ_CLEAN = 0x1008
    PRJ_BUILD_CANCEL = 0x1009
    PRJ_FLASH_DOWNLOAD = 0x100A
    PRJ_GET_DEBUG_TARGET = 0x100B
    PRJ_SET_DEBUG_TARGET = 0x100C
    PRJ_GET_OPTITEM = 0x100D
    PRJ_SET_OPTITEM = 0x100E
    PRJ_ENUM_GROUPS = 0x100F
    PRJ_ENUM_FILES = 0x1010
    PRJ_CMD_PROGRESS = 0x1011
    PRJ_ACTIVE_FILES = 0x1012
    PRJ_FLASH_ERASE = 0x1013
    DBG_ENTER = 0x2000
    DBG_EXIT = 0x2001
    DBG_START_EXECUTION = 0x2002
    DBG_STOP_EXECUTION = 0x2003
    DBG_STATUS = 0x2004
    DBG_RESET = 0x2005
    DBG_STEP_HLL = 0x2006
    DBG_STEP_INTO = 0x2007
    DBG_STEP_INSTRUCTION = 0x2008
    DBG_STEP_OUT = 0x2009
    DBG_CALC_EXPRESSION = 0x200A
    DBG_MEM_READ = 0x200B
    DBG_MEM_WRITE = 0x200C
    DBG_TIME_INFO = 0x200D
    DBG_SET_CALLBACK = 0x200E
    DBG_VTR_GET = 0x200F
    DBG_VTR_SET = 0x2010
    DBG_SERIAL_GET = 0x2011
    DBG_SERIAL_PUT = 0x2012
    DBG_VERIFY_CODE = 0x2013
    DBG_CREATE_BP = 0x2014
    DBG_ENUMERATE_BP = 0x2015
    DBG_CHANGE_BP = 0x2016
    DBG_ENUM_SYMTP = 0x2017
    DBG_ADR_TOFILELINE = 0x2018
    DBG_ENUM_STACK = 0x2019
    DBG_ENUM_VTR = 0x201A
    DBG_ADR_SHOWCODE = 0x201C
    DBG_WAKE = 0x201D
    DBG_SLEEP = 0x201E
    DR_MSGBOX_MSG = 0x201F
    CMD_RESPONSE = 0x3000
    ASYNC_MSG = 0x4000
    PRJ_BUILD_COMPLETE = 0x5000
    PRJ_BUILD_OUTPUT = 0x5001
    DBG_CALLBACK = 0x5002
    DBG_BP_ENUM_START = 0x5004
    DBG_BP_ENUMERATED = 0x5005
    DBG_BP_ENUM_END = 0x5006
    PRJ_ENUM_GROUPS_START = 0x5007
    PRJ_ENUM_GROUPS_ENU = 0x5008
    PRJ_ENUM_GROUPS_END = 0x5009
    PRJ_ENUM_FILES_START = 0x500A
    PRJ_ENUM_FILES_ENU = 0x500B
    PRJ_ENUM_FILES_END = 0x500C
    PRJ_PBAR_INIT = 0x500D
    PRJ_PBAR_STOP = 0x500E
    PRJ_PBAR_SET = 0x500F
    PRJ_PBAR_TEXT = 0x5010
    DBG_ENUM_SYMTP_START = 0x5011
    DBG_ENUM_SYMTP_ENU = 0x5012
    DBG_ENUM_SYMTP_END = 0x5013
    DBG_ENUM_STACK_START = 0x5014
    DBG_ENUM_STACK_ENU = 0x5015
    DBG_ENUM_STACK_END = 0x5016
    DBG_ENUM_VTR_START = 0x5017
    DBG_ENUM_VTR_ENU = 0x5018
    DBG_ENUM_VTR_END = 0x5019
    VNT_MESSAGE = 0x6000
    VNT_INCOMPATIBLE = 0x6001
    TST_1 = 0xFF00
    TST_10 = 0xFF09


class RemoteStatus(IntEnum):
    """Status word of the IDE's responses and reports."""

    SUCCESS = 0
    FAILED = 1
    NO_PROJECT = 2
    WRITE_PROTECTED = 3
    NO_TARGET = 4
    NO_TOOLSET = 5
    NOT_DEBUGGING = 6
    ALREADY_PRESENT = 7
    INVALID_NAME = 8
    NOT_FOUND = 9
    DEBUGGING = 10
    TARGET_EXECUTING = 11
    TARGET_STOPPED = 12
    PARSE_ERROR = 13
    OUT_OF_RANGE = 14
    BP_CANCELLED = 15
    BP_BADADDRESS = 16
    BP_NOTSUPPORTED = 17
    BP_FAILED = 18
    BP_REDEFINED = 19
    BP_DISABLED = 20
    BP_ENABLED = 21
    BP_CREATED = 22
    BP_DELETED = 23
    BP_NOTFOUND = 24
    BUILD_OK_WARNING = 25
    BUILD_FAILED = 26
    BUILD_CANCELLED = 27
    NOT_SUPPORTED = 28
    TIMEOUT = 29
    UNEXPECTED_MSG = 30
    VERIFY_FAILED = 31
    NO_ADRMAP = 32
    INFO = 33
    NO_MEM_ACCESS = 34
    FLASH_DOWNLOAD = 35
    BUILDING = 36
    HARDWARE = 37
    SIMULATOR = 38
    BUFFER_TOO_SMALL = 39


class ValueType(IntEnum):
    """Type of a typed value (TVAL) or a virtual register."""

    VOID = 0
    BIT = 1
    CHAR = 2
    UCHAR = 3
    INT = 4
    UINT = 5
    SHORT = 6
    USHORT = 7
    LONG = 8
    ULONG = 9
    FLOAT = 10
    DOUBLE = 11
    PTR = 12
    UNION = 13
    STRUCT = 14
    FUNC = 15
    STRING = 16
    ENUM = 17
    FIELD = 18
    INT64 = 19
    UINT64 = 20


class BreakpointType(IntEnum):
    EXEC = 1
    READ = 2
    WRITE = 3
    READWRITE = 4
    COMPLEX = 5


class Change(IntEnum):
    KILLBP = 1
    ENABLEBP = 2
    DISABLEBP = 3


class StopReason(IntFlag):
    UNDEFINED = 0x000
    EXEC = 0x001
    READ = 0x002
    HIT_WRITE = 0x004
    HIT_COND = 0x008
    HIT_ESC = 0x010
    HIT_VIOLA = 0x020
    TIME_OVER = 0x040
    UNDEFINS = 0x080
    PABT = 0x100
    DABT = 0x200
    NONALIGN = 0x400


class Option(IntEnum):
    LMISC = 1
    CMISC = 2
    AMISC = 3
    CINCL = 4
    AINCL = 5
    CDEF = 6
    ADEF = 7
    CUNDEF = 8
    AUNDEF = 9
    COPTIMIZE = 10
    CODEGEN = 11
    MEMRANGES = 12
    ASNMEMRANGES = 13


class BuildCompletion(IntEnum):
    OK = 1
    WARNINGS = 2
    ERRORS = 3
    CANCELLED = 4
    CLEANED = 5


class Progress(IntEnum):
    """Kind of a progress step."""

    INIT = 0
    TEXT = 1
    SET = 2
    STOP = 3


EnumClass = Union[Type[IntEnum], Type[IntFlag]]

#: Each enum's prefix in the C header (value types keep C's lower case).
C_PREFIX: Dict[EnumClass, str] = {
    Status: "RAKO_STATUS_",
    Callback: "RAKO_CB_",
    Mode: "RAKO_MODE_",
    Code: "",
    RemoteStatus: "DR_STATUS_",
    ValueType: "VTT_",
    BreakpointType: "BRKTYPE_",
    Change: "CHG_",
    StopReason: "STOPREASON_",
    Option: "OPT_",
    BuildCompletion: "BUILD_COMPLETE_",
    Progress: "RAKO_PBAR_",
}


def c_name(member: Union[IntEnum, IntFlag]) -> str:
    """The header's name of an enum member."""
    name = member.name or ""
    if type(member) is ValueType:
        name = name.lower()
    return C_PREFIX[type(member)] + name


def code_name(code: int) -> str:
    """The header's name of a message code, as the library gives it; "0x%04X" for a code without one."""
    from ._library import message_name

    return message_name(code) or "0x%04X" % code


def remote_status_name(status: int) -> str:
    """The traffic log's name of a remote status, as the library gives it: "OK" for 0."""
    from ._library import remote_status_name as named

    return named(status) or "DR_STATUS_???"
