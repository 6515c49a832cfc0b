"""Finding and loading the RAKO shared library, and the prototypes of its exports."""
from __future__ import annotations

import ctypes
import ctypes.util
import os
import sys
from ctypes import POINTER, c_char_p, c_int32, c_ubyte, c_uint32, c_void_p
from typing import List, Optional

from .errors import LibraryNotFound

if sys.platform == "win32":
    _FILE_NAMES = ["RAKO.dll"]
    _FUNCTION_TYPE = ctypes.CFUNCTYPE  # the exports are __cdecl
elif sys.platform == "darwin":
    _FILE_NAMES = ["libRAKO.dylib", "libRAKO.2.dylib"]
    _FUNCTION_TYPE = ctypes.CFUNCTYPE
else:
    _FILE_NAMES = ["libRAKO.so", "libRAKO.so.2"]
    _FUNCTION_TYPE = ctypes.CFUNCTYPE

#: void (*)(uint32_t userValue, int32_t type, void *data)
NOTIFY_CB = _FUNCTION_TYPE(None, c_uint32, c_int32, c_void_p)
#: void (*)(const char *text, int32_t length)
LOG_CB = _FUNCTION_TYPE(None, ctypes.POINTER(ctypes.c_char), c_int32)

_H = c_int32
_P32 = POINTER(c_int32)
_PU32 = POINTER(c_uint32)

# name: (result type, argument types). Records are passed as void pointers
# so that a record built in a larger buffer can be passed as it is.
_PROTOTYPES = {
    "RAKO_Init": (c_int32, [c_int32, c_int32]),
    "RAKO_UnInit": (c_int32, []),
    "RAKO_Version": (None, [_PU32, _PU32]),
    "RAKO_ConnHandleFromConnName": (c_int32, [c_char_p, _P32]),
    "RAKO_GetLastError": (c_int32, [_H, _PU32, _PU32, c_char_p, c_int32]),
    "RAKO_OpenConnection": (
        c_int32,
        [c_char_p, _P32, _P32, c_char_p, c_int32, NOTIFY_CB, c_uint32, c_char_p, c_ubyte, LOG_CB],
    ),
    "RAKO_CloseConnection": (c_int32, [_H, c_ubyte]),
    "RAKO_CreateMsg": (c_void_p, [c_void_p, c_uint32, c_uint32, c_void_p]),
    "RAKO_TxRxRaw": (c_int32, [_H, c_void_p]),
    "RAKO_ReadAsyncQ": (c_int32, [_H, c_int32, c_void_p, c_int32]),
    "RAKO_FlushAsyncQ": (c_int32, [_H, c_int32]),
    "RAKO_ReadBuildQ": (c_int32, [_H, c_char_p, c_int32]),
    "RAKO_ReadPBarQ": (c_int32, [_H, _P32, c_char_p, c_int32]),
    "RAKO_GetBuildOutputSize": (c_int32, [_H, _PU32]),
    "RAKO_GetBuildOutput": (c_int32, [_H, c_char_p, c_uint32]),
    "RAKO_LogControl": (c_int32, [_H, c_ubyte, c_ubyte]),
    "RAKO_GEN_DRWIRE_VERSION": (c_int32, [_H, _PU32, _PU32]),
    "RAKO_GEN_EXT_VERSION": (c_int32, []),
    "RAKO_PRJ_ENUM_GROUPS": (c_int32, [_H, c_void_p, _P32, _P32]),
    "RAKO_PRJ_ENUM_FILES": (c_int32, [_H, c_void_p, c_uint32, c_void_p, _P32, _P32]),
    "RAKO_PRJ_ACTIVE_FILES": (c_int32, [_H, _PU32]),
    "RAKO_PRJ_BUILD": (c_int32, [_H, c_ubyte]),
    "RAKO_DBG_STATUS": (c_int32, [_H, _P32]),
    "RAKO_DBG_CREATE_BP": (c_int32, [_H, c_void_p, c_uint32, c_void_p, _PU32]),
    "RAKO_DBG_CHANGE_BP": (c_int32, [_H, c_void_p, c_uint32, c_void_p, _PU32]),
    "RAKO_DBG_ENUMERATE_BP": (c_int32, [_H, c_void_p, _P32, _P32]),
    "RAKO_DBG_ENUM_STACK": (c_int32, [_H, c_void_p, c_void_p, _P32]),
    "RAKO_DBG_ENUM_VTR": (c_int32, [_H, c_void_p, c_void_p, _P32, _P32]),
    "RAKO_DBG_ADR_TOFILELINE": (c_int32, [_H, c_void_p, c_void_p, _PU32]),
    "RAKO_DBG_ADR_SHOWCODE": (c_int32, [_H, c_void_p]),
    "RAKO_DBG_WAKE": (c_int32, [_H, c_void_p]),
    "RAKO_PRJ_GET_DEBUG_TARGET": (c_int32, [_H, c_void_p]),
    "RAKO_PRJ_SET_DEBUG_TARGET": (c_int32, [_H, c_void_p]),
    "RAKO_MessageName": (c_char_p, [c_uint32]),
    "RAKO_RemoteStatusName": (c_char_p, [c_uint32]),
}
# Commands that take only the handle.
for _name in [
    "GEN_HIDE", "GEN_SHOW", "GEN_RESTORE", "GEN_MINIMIZE", "GEN_MAXIMIZE", "GEN_UI_LOCK", "GEN_UI_UNLOCK",
    "PRJ_CLOSE", "PRJ_CLEAN", "PRJ_BUILD_CANCEL", "PRJ_FLASH_DOWNLOAD",
    "DBG_ENTER", "DBG_EXIT", "DBG_START_EXECUTION", "DBG_STOP_EXECUTION", "DBG_RESET",
    "DBG_STEP_HLL", "DBG_STEP_INTO", "DBG_STEP_INSTRUCTION", "DBG_STEP_OUT", "DBG_SLEEP",
]:
    _PROTOTYPES["RAKO_" + _name] = (c_int32, [_H])
# Commands that take a record and its length.
for _name in [
    "PRJ_LOAD", "PRJ_ADD_GROUP", "PRJ_DEL_GROUP", "PRJ_ADD_FILE", "PRJ_DEL_FILE",
    "PRJ_GET_OPTITEM", "PRJ_SET_OPTITEM", "PRJ_CMD_PROGRESS",
    "DBG_CALC_EXPRESSION", "DBG_VTR_GET", "DBG_VTR_SET", "DBG_MEM_READ", "DBG_MEM_WRITE",
    "DBG_SERIAL_GET", "DBG_SERIAL_PUT",
]:
    _PROTOTYPES["RAKO_" + _name] = (c_int32, [_H, c_void_p, c_uint32])
# Exports newer than the first library version: declared when present.
_OPTIONAL = {"RAKO_StatusText": (c_char_p, [c_int32])}


# The library loaded last, for the names of codes and statuses (the same in
# every copy of it).
_loaded: Optional[ctypes.CDLL] = None


def candidates() -> List[str]:
    """Where the library is looked for, in order."""
    found: List[str] = []
    override = os.environ.get("RAKO_LIBRARY")
    if override:
        found.append(override)
    here = os.path.dirname(os.path.abspath(__file__))
    found.extend(os.path.join(here, name) for name in _FILE_NAMES)
    return found


def load(path: Optional[str] = None) -> ctypes.CDLL:
    """Loads the library from `path`, or from the first place that has it."""
    tried: List[str] = []
    for candidate in [path] if path else candidates():
        if not os.path.exists(candidate):
            tried.append(candidate + " (not there)")
            continue
        try:
            return _declare(ctypes.CDLL(candidate))
        except OSError as error:
            tried.append("%s (%s)" % (candidate, error))
    if path is None:
        system = ctypes.util.find_library("RAKO")
        for name in ([system] if system else []) + _FILE_NAMES:
            try:
                return _declare(ctypes.CDLL(name))
            except OSError:
                tried.append(name + " (system loader)")
    raise LibraryNotFound(tried)


def _declare(dll: ctypes.CDLL) -> ctypes.CDLL:
    global _loaded
    for name, (result, arguments) in _PROTOTYPES.items():
        function = getattr(dll, name)
        function.restype = result
        function.argtypes = arguments
    for name, (optional_result, optional_arguments) in _OPTIONAL.items():
        function = getattr(dll, name, None)
        if function is not None:
            function.restype = optional_result
            function.argtypes = optional_arguments
    _loaded = dll
    return dll


def _named_by(export: str, value: int) -> Optional[str]:
    """The library's name for `value` (loading it if nothing has), None where it has none."""
    if not 0 <= value <= 0xFFFFFFFF:
        return None  # not a word of the protocol: the library would see it cut short
    name = (getattr(_loaded or load(), export)(value) or b"").decode()
    return None if name.endswith("???") else name


def message_name(code: int) -> Optional[str]:
    """The header's name of a message code ("PRJ_LOAD"), None for a code without one."""
    return _named_by("RAKO_MessageName", code)


def remote_status_name(status: int) -> Optional[str]:
    """The traffic log's name of a remote status ("OK", "DR_STATUS_NOT_FOUND"), None for one without."""
    return _named_by("RAKO_RemoteStatusName", status)


__all__ = ["NOTIFY_CB", "LOG_CB", "load", "candidates", "message_name", "remote_status_name"]
