"""The library and its connections."""
from __future__ import annotations

import atexit
import ctypes
import dataclasses
import logging
import os
import queue
import shutil
import socket
import struct
import threading
import time
from collections import deque
from ctypes import byref, c_int32, c_uint32
from typing import Any, Callable, Deque, Generator, Iterator, List, Optional, Sequence, Set, Tuple, Type, TypeVar, Union

from . import _library
from ._constants import (
    AVTR_UNIT,
    BKRSP_SLOT,
    ERROR_TEXT_MAX,
    MAX_DATA,
    SSTR_UNIT,
    STACK_SLOT,
    BreakpointType,
    Callback,
    Change,
    Code,
    Mode,
    Option,
    RemoteStatus,
    Status,
    ValueType,
)
from ._messages import build_line, message_at, notification, progress_step, stop_report
from ._records import (
    ADRMTFL,
    AFLMAP,
    AMEM,
    AVTR,
    BKCHG,
    BKPARM,
    BKRSP,
    DBGTGTOPT,
    DRWIRE_MSG,
    PRJDATA,
    SERIO,
    SSTR,
    STACKENUM,
    TRNOPT,
    TVAL,
    VSET,
    iSTACKENUM,
    iVTRENUM,
    read_c_string,
    record_buffer,
    tail_offset,
)
from .errors import BuildFailed, CommandError, ConnectError, ConnectionLost, MemoryAccessError, StopTimeout
from .types import (
    Breakpoint,
    BuildResult,
    ErrorRecord,
    Notification,
    Number,
    ProgressStep,
    Register,
    SourceLine,
    StackFrame,
    Stop,
    Value,
)

log = logging.getLogger("rako")

#: Data bytes one memory transfer carries: a message's data section less the
#: item prefix and the AMEM header.
MEMORY_CHUNK = MAX_DATA - 8 - 24

_FLOAT_TYPES = {ValueType.FLOAT: "f", ValueType.DOUBLE: "d"}
_SIGNED_TYPES = {ValueType.CHAR, ValueType.SHORT, ValueType.INT, ValueType.LONG, ValueType.ENUM}

T = TypeVar("T")

#: A path the IDE or the library reads: a str or a path object.
PathArg = Union[str, "os.PathLike[str]"]

#: How many connections the library holds at once.
MAX_CONNECTIONS = 10
#: How often a caller waiting for a long command looks for Ctrl+C (Windows
#: delivers it only between waits).
_WAIT_SLICE_S = 0.1


def _unsigned(name: str, value: int, bits: int) -> int:
    """`value` as an unsigned field of `bits` bits; out of range raises
    before anything is sent (ctypes would wrap it silently)."""
    value = int(value)
    if not 0 <= value < 1 << bits:
        raise OverflowError("%s must be from 0 to %d, not %d" % (name, (1 << bits) - 1, value))
    return value


def _signed(name: str, value: int, bits: int) -> int:
    value = int(value)
    if not -(1 << (bits - 1)) <= value < 1 << (bits - 1):
        raise OverflowError("%s must be from %d to %d, not %d" % (name, -(1 << (bits - 1)), (1 << (bits - 1)) - 1, value))
    return value


def _encoded(name: str, text: str) -> bytes:
    """The bytes of a text the IDE reads up to its zero byte: one inside it
    would cut it short, so it is refused."""
    raw = text.encode()
    if b"\0" in raw:
        raise ValueError("%s must not contain a NUL character: %r" % (name, text))
    return raw


def _free_port() -> int:
    """A TCP port of 127.0.0.1 that the system picks as free."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        port: int = s.getsockname()[1]
        return port


def _program(ide: PathArg) -> str:
    """The IDE program: a path as given, else a name looked up on PATH."""
    path = os.fspath(ide)
    if os.sep in path or (os.altsep and os.altsep in path) or os.path.exists(path):
        return path
    found = shutil.which(path)
    if found is None:
        raise ConnectError("cannot launch %r: there is no such program on PATH" % path)
    return found


def _value_of(val: TVAL) -> Value:
    try:
        vtype = ValueType(val.vType)
    except ValueError:
        return Value(ValueType.VOID, val.value.u64)
    if vtype == ValueType.FLOAT:
        return Value(vtype, val.value.f)
    if vtype == ValueType.DOUBLE:
        return Value(vtype, val.value.d)
    if vtype == ValueType.INT64:
        return Value(vtype, val.value.i64)
    if vtype == ValueType.UINT64:
        return Value(vtype, val.value.u64)
    if vtype in _SIGNED_TYPES:
        return Value(vtype, val.value.i32)
    return Value(vtype, val.value.u32)


def _set_value(val: TVAL, value: Number, vtype: ValueType) -> None:
    """Sets a typed value; a value the type cannot hold raises (nothing wraps)."""
    val.vType = int(vtype)
    if vtype == ValueType.FLOAT:
        val.value.f = float(value)
    elif vtype == ValueType.DOUBLE:
        val.value.d = float(value)
    elif vtype == ValueType.INT64:
        val.value.i64 = _signed("a int64 value", int(value), 64)
    elif vtype == ValueType.UINT64:
        val.value.u64 = _unsigned("a uint64 value", int(value), 64)
    elif vtype in _SIGNED_TYPES:
        val.value.i32 = _signed("a %s value" % vtype.name.lower(), int(value), 32)
    else:
        val.value.u32 = _unsigned("a %s value" % vtype.name.lower(), int(value), 32)


def _sstr(text: str) -> SSTR:
    raw = _encoded("a name or expression", text)
    if len(raw) > 255:
        raise ValueError("names are at most 255 bytes: %r" % text)
    s = SSTR()
    s.nLen = len(raw)
    s.szStr = raw
    return s


def _bounded_text(buffer: bytes, offset: int, length: int) -> str:
    """`length` bytes from `offset`, never beyond the buffer, up to a NUL."""
    end = min(offset + max(length, 0), len(buffer))
    return read_c_string(buffer[offset:end] + b"\0")


class Library:
    """The RAKO library: initialise it (with a pool of ports) before opening connections.

    Use it as a context manager; leaving it closes every connection::

        with rako.Library() as lib, lib.open(ide="/path/to/rako-sim") as ide:
            ide.load_project("blinky.dr2")
    """

    def __init__(self, low_port: int = 5101, high_port: int = 5110, *, path: Optional[str] = None) -> None:
        self._dll = _library.load(path)
        self._ports = (low_port, high_port)
        self._connections: Set["Connection"] = set()
        self._lock = threading.Lock()
        self._initialised = False

    @property
    def dll(self) -> ctypes.CDLL:
        """The loaded shared library, for calls the binding does not wrap."""
        return self._dll

    def init(self) -> "Library":
        """Initialises the library with the port pool given at construction."""
        if not self._initialised:
            result = self._dll.RAKO_Init(*self._ports)
            if result != Status.SUCCESS:
                raise CommandError("RAKO_Init", result, text=self.status_text(result))
            self._initialised = True
            atexit.register(self.uninit)
        return self

    def uninit(self) -> None:
        """Closes every connection (without asking the IDE to exit) and un-initialises the library."""
        if not self._initialised:
            return
        result = self._dll.RAKO_UnInit()
        with self._lock:
            closed, self._connections = self._connections, set()
        for connection in closed:
            connection._forget()
        self._initialised = False
        atexit.unregister(self.uninit)
        if result != Status.SUCCESS:
            raise CommandError("RAKO_UnInit", result, text=self.status_text(result))

    def __enter__(self) -> "Library":
        return self.init()

    def __exit__(self, *exc: object) -> None:
        self.uninit()

    @property
    def version(self) -> Tuple[int, int]:
        """The library's and the protocol's version, each major * 100 + minor."""
        lib, protocol = c_uint32(), c_uint32()
        self._dll.RAKO_Version(byref(lib), byref(protocol))
        return lib.value, protocol.value

    def status_text(self, status: int) -> str:
        """An English text for a library status."""
        function = getattr(self._dll, "RAKO_StatusText", None)
        if function is not None:
            return (function(status) or b"").decode()
        from .errors import status_text

        return status_text(status)

    def open(
        self,
        name: str = "rako",
        *,
        port: int = 0,
        ide: Optional[PathArg] = None,
        mode: Mode = Mode.NORMAL,
        log: Optional[PathArg] = None,
        keep_log: bool = False,
        on_log: Optional[Callable[[str], None]] = None,
        on_notification: Optional[Callable[[Notification], None]] = None,
        on_disconnect: Optional[Callable[[], None]] = None,
        queue_size: int = 1000,
    ) -> "Connection":
        """Opens a connection; see :class:`Connection`.

        With `ide` and no `port` the IDE is launched on a free port that the
        system picks, as ``rako`` does: rigs on one machine never meet on a
        port of the pool, where one would ask the other's IDE to exit.
        """
        if not 0 <= port <= 65535:
            raise ValueError("port must be from 1 to 65535 (0: a free one), not %d" % port)
        self.init()
        with self._lock:
            if len(self._connections) >= MAX_CONNECTIONS:
                raise ConnectError("the library holds %d connections already; close one first" % MAX_CONNECTIONS)
            in_pool = {c.port for c in self._connections if self._ports[0] <= c.port <= self._ports[1]}
        program = _program(ide) if ide is not None else None
        if program is not None and port == 0:
            port = _free_port()
        elif port == 0 and len(in_pool) >= self._ports[1] - self._ports[0] + 1:
            raise ConnectError("every port of the pool %d-%d is in use; give a port, or close a connection"
                               % self._ports)
        connection = Connection(
            self, name, port, program, mode, os.fspath(log) if log is not None else None, keep_log, on_log,
            on_notification, on_disconnect, queue_size
        )
        with self._lock:
            self._connections.add(connection)
        return connection

    def _closed(self, connection: "Connection") -> None:
        with self._lock:
            self._connections.discard(connection)


class Connection:
    """One connection to an IDE.

    Opened by :meth:`Library.open`: with `ide` the library launches that
    program (the IDE or the simulated IDE) on `port` (0: a free port of the
    pool) and connects; without it, it connects to an IDE already serving
    `port`. `log` names a traffic log file, `on_log` receives every log
    entry. Use it as a context manager, or call :meth:`close`.

    The connection registers one notification callback with the library (the
    library's only signal of a lost connection). Notifications are kept in
    three queues with the library's routing (queue 0 every notification but
    the DBG_WAKE / DBG_SLEEP reports, queues 1 and 2 every one; each holds
    `queue_size` and drops what arrives when full) and read with
    :meth:`notifications`; `on_notification` and `on_disconnect` are also
    called, on the library's worker thread. An exception raised by them is
    logged (logger "rako") and dropped: it never reaches the library.

    Every command raises :class:`CommandError` on failure, with the calling
    thread's error record, or :class:`ConnectionLost` when the IDE went away.
    Commands of several threads on one connection run one after the other.
    """

    def __init__(
        self,
        library: Library,
        name: str,
        port: int,
        ide: Optional[str],
        mode: Mode,
        log_file: Optional[str],
        keep_log: bool,
        on_log: Optional[Callable[[str], None]],
        on_notification: Optional[Callable[[Notification], None]],
        on_disconnect: Optional[Callable[[], None]],
        queue_size: int,
    ) -> None:
        self._library = library
        self._dll = library.dll
        self._on_notification = on_notification
        self._on_disconnect = on_disconnect
        self._on_log = on_log
        self._changed = threading.Condition()
        self._queues: List[Deque[Notification]] = [deque() for _ in range(3)]
        self._queue_size = queue_size
        self.dropped = [0, 0, 0]  #: notifications each queue dropped because it was full
        self._stops: List[Stop] = []
        self._stops_seen = 0
        self._lost = False
        self.losses = 0  #: how often the library reported the connection lost
        self._build_sink: Optional[Callable[[str], None]] = None
        self._progress_sink: Optional[Callable[[ProgressStep], None]] = None
        self._sinks = threading.RLock()
        # Kept alive as long as the connection object: the library calls them.
        self._notify_cb = _library.NOTIFY_CB(self._notified)
        self._log_cb = _library.LOG_CB(self._logged) if on_log else _library.LOG_CB(0)
        handle, used_port = c_int32(-1), c_int32(port)
        result = self._dll.RAKO_OpenConnection(
            name.encode(),
            byref(handle),
            byref(used_port),
            ide.encode() if ide else None,
            int(mode),
            self._notify_cb,
            0,
            log_file.encode() if log_file else None,
            1 if keep_log else 0,
            self._log_cb,
        )
        if result != Status.SUCCESS:
            if ide:
                why = "the program did not start, or did not accept a connection on the port in time"
                where = "launch %s on port %d" % (ide, port)
            else:
                why = "nothing accepts connections there" if port else "no port of the pool is free"
                where = "reach an IDE at 127.0.0.1:%d" % port if port else "reach an IDE on a pool port"
            raise ConnectError("cannot %s: %s (%s)" % (where, why, library.status_text(result)))
        self.handle = handle.value
        self.port = used_port.value
        self.name = name
        self._open = True

    # -- life --------------------------------------------------------------

    def close(self, terminate: bool = False) -> None:
        """Closes the connection; `terminate` asks the IDE to exit first. A
        launched IDE is ended in any case."""
        if not self._open:
            return
        result = self._dll.RAKO_CloseConnection(self.handle, 1 if terminate else 0)
        self._forget()
        self._library._closed(self)
        self._check("RAKO_CloseConnection", result)

    def _forget(self) -> None:
        with self._changed:
            self._open = False
            self._changed.notify_all()

    @property
    def is_open(self) -> bool:
        return self._open

    def __enter__(self) -> "Connection":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return "<rako.Connection %r handle=%s port=%s%s>" % (
            self.name, getattr(self, "handle", None), getattr(self, "port", None),
            "" if getattr(self, "_open", False) else " closed")

    # -- callbacks (worker thread, or the commanding thread for 3 and 4) ----

    def _notified(self, _user: int, kind: int, data: Optional[int]) -> None:
        try:
            if kind == Callback.DISCONNECTED:
                with self._changed:
                    self._lost = True
                    self.losses += 1
                    self._changed.notify_all()
                if self._on_disconnect:
                    self._on_disconnect()
                return
            if not data:
                return
            code, payload = message_at(data)
            if kind == Callback.ASYNC_MSG:
                self._route(notification(code, payload))
            elif kind == Callback.BUILD_OUTPUT and self._build_sink:
                self._build_sink(build_line(payload))
            elif kind == Callback.PBAR and self._progress_sink:
                step = progress_step(payload)
                if step:
                    self._progress_sink(step)
        except BaseException:  # never into the library
            log.exception("notification callback of %r failed; the exception was dropped", self)

    def _route(self, n: Notification) -> None:
        quiet = n.is_report and n.command in (Code.DBG_WAKE, Code.DBG_SLEEP)
        stop = stop_report(n)
        with self._changed:
            for index, q in enumerate(self._queues):
                if index == 0 and quiet:
                    continue
                if len(q) >= self._queue_size:
                    self.dropped[index] += 1
                else:
                    q.append(n)
            if stop:
                self._stops.append(stop)
            self._changed.notify_all()
        if self._on_notification:
            self._on_notification(n)

    def _logged(self, text: Optional[bytes], length: int) -> None:
        try:
            if self._on_log and text:
                self._on_log(ctypes.string_at(text, max(length, 0)).decode("utf-8", "replace"))
        except BaseException:
            log.exception("log callback of %r failed; the exception was dropped", self)

    # -- results -----------------------------------------------------------

    def last_error(self) -> ErrorRecord:
        """The calling thread's last failure on this connection."""
        command, status = c_uint32(), c_uint32()
        text = ctypes.create_string_buffer(ERROR_TEXT_MAX)
        if self._dll.RAKO_GetLastError(self.handle, byref(command), byref(status), text, ERROR_TEXT_MAX):
            return ErrorRecord(0, 0, "")
        return ErrorRecord(command.value, status.value, text.value.decode("utf-8", "replace"))

    def _check(self, call: str, result: int) -> None:
        # An answer of the IDE, even a refusal, shows the connection is up
        # (again, after the library restarted a lost IDE).
        if result in (Status.SUCCESS, Status.COMMAND_ERROR):
            self._lost = False
        if result == Status.SUCCESS:
            return
        record = self.last_error() if self._open else ErrorRecord(0, 0, "")
        error: Type[CommandError] = ConnectionLost if self._lost or not self._open else CommandError
        raise error(call, result, record.command, record.status, record.detail, self._library.status_text(result))

    def _run(self, export: str, *arguments: object) -> None:
        if not self._open:
            raise ConnectionLost(export, Status.FAILED, text="the connection is closed")
        self._check(export, getattr(self._dll, export)(self.handle, *arguments))

    def _with_record(self, export: str, record: ctypes.Structure, length: int) -> None:
        self._run(export, byref(record), length)

    # -- general -----------------------------------------------------------

    def drwire_version(self) -> Tuple[int, int]:
        """The protocol version the IDE speaks, as (major, minor)."""
        major, minor = c_uint32(), c_uint32()
        self._run("RAKO_GEN_DRWIRE_VERSION", byref(major), byref(minor))
        return major.value, minor.value

    def show(self) -> None:
        self._run("RAKO_GEN_SHOW")

    def hide(self) -> None:
        self._run("RAKO_GEN_HIDE")

    def lock_ui(self) -> None:
        self._run("RAKO_GEN_UI_LOCK")

    def unlock_ui(self) -> None:
        self._run("RAKO_GEN_UI_UNLOCK")

    def log_control(self, raw_dump: bool = False, trace: bool = False) -> None:
        """Switches the traffic log's hex dump and the function trace."""
        self._run("RAKO_LogControl", 1 if raw_dump else 0, 1 if trace else 0)

    def raw(self, code: int, data: bytes = b"") -> Notification:
        """Sends one message as it is and returns the IDE's response."""
        if len(data) > MAX_DATA:
            raise ValueError("a message carries at most %d data bytes" % MAX_DATA)
        msg = DRWIRE_MSG()
        self._dll.RAKO_CreateMsg(byref(msg), code, len(data), data or None)
        self._run("RAKO_TxRxRaw", byref(msg))
        return notification(msg.nCode, bytes(msg.aData[: min(msg.nDataLen, MAX_DATA)]))

    # -- projects ----------------------------------------------------------

    def _names(self, export: str, *names: str) -> None:
        raw = b"".join(_encoded("a name", n) + b"\0" for n in names)
        if len(raw) > MAX_DATA - 8:
            raise ValueError("names too long for one message")
        record = record_buffer(PRJDATA, len(raw))
        record.nLen = len(raw)
        ctypes.memmove(ctypes.addressof(record) + tail_offset(PRJDATA), raw, len(raw))
        self._with_record(export, record, 8 + len(raw))

    def load_project(self, path: PathArg) -> None:
        """Loads a .dr2 project (the IDE reads the path; a relative one is
        made absolute here, as the IDE may run in another folder)."""
        self._names("RAKO_PRJ_LOAD", os.path.abspath(os.fspath(path)))

    def close_project(self) -> None:
        self._run("RAKO_PRJ_CLOSE")

    def add_group(self, group: str) -> None:
        self._names("RAKO_PRJ_ADD_GROUP", group)

    def remove_group(self, group: str) -> None:
        self._names("RAKO_PRJ_DEL_GROUP", group)

    def add_file(self, group: str, file: str) -> None:
        self._names("RAKO_PRJ_ADD_FILE", group, file)

    def remove_file(self, group: str, file: str) -> None:
        self._names("RAKO_PRJ_DEL_FILE", group, file)

    def _enumerate(self, call: Callable[[ctypes.Array[Any], ctypes.Array[Any], c_int32], int], unit: int, export: str,
                   capacity: int = 64) -> Tuple[bytes, List[int], int]:
        """Runs an enumeration, growing the buffer while it is too small."""
        while True:
            buffer = (ctypes.c_ubyte * (unit * capacity))()
            index = (c_int32 * capacity)()
            count = c_int32(capacity)
            result = call(buffer, index, count)
            if result == Status.BUFFER_TOO_SMALL and capacity < 1 << 16:
                capacity *= 4
                continue
            self._check(export, result)
            return bytes(buffer), list(index[: count.value]), count.value

    def _sstr_units(self, buffer: bytes, index: Sequence[int]) -> List[str]:
        names = []
        for unit in index:
            offset = unit * SSTR_UNIT
            if offset + 4 > len(buffer):
                continue
            length = struct.unpack_from("<i", buffer, offset)[0]
            names.append(_bounded_text(buffer, offset + 4, length))
        return names

    def groups(self) -> List[str]:
        """The project's groups, in build order."""
        def call(buffer: ctypes.Array[Any], index: ctypes.Array[Any], count: c_int32) -> int:
            return int(self._dll.RAKO_PRJ_ENUM_GROUPS(self.handle, buffer, index, byref(count)))

        buffer, index, _ = self._enumerate(call, SSTR_UNIT, "RAKO_PRJ_ENUM_GROUPS")
        return self._sstr_units(buffer, index)

    def files(self, group: str) -> List[str]:
        """The files of one group."""
        name = _sstr(group)

        def call(buffer: ctypes.Array[Any], index: ctypes.Array[Any], count: c_int32) -> int:
            return int(self._dll.RAKO_PRJ_ENUM_FILES(self.handle, byref(name), 4 + name.nLen + 1, buffer, index,
                                                byref(count)))

        buffer, index, _ = self._enumerate(call, SSTR_UNIT, "RAKO_PRJ_ENUM_FILES")
        return self._sstr_units(buffer, index)

    def active_files(self) -> int:
        """How many files take part in the build."""
        value = c_uint32()
        self._run("RAKO_PRJ_ACTIVE_FILES", byref(value))
        return value.value

    @property
    def simulator(self) -> bool:
        """Whether the debug target is the simulator (else the hardware)."""
        target = DBGTGTOPT()
        self._run("RAKO_PRJ_GET_DEBUG_TARGET", byref(target))
        return bool(target.nFlags & 1)

    @simulator.setter
    def simulator(self, on: bool) -> None:
        target = DBGTGTOPT()
        target.nFlags = 1 if on else 0
        self._run("RAKO_PRJ_SET_DEBUG_TARGET", byref(target))

    def _option_record(self, option: Option, target: str, group: Optional[str], file: Optional[str],
                       value: Optional[str], spare: int) -> Tuple[TRNOPT, int]:
        """A TRNOPT naming target, group and file (and the value to write), and
        its request length; `spare` zero bytes follow for the answer."""
        if file is not None and group is None:
            raise ValueError("a file option needs its group")
        strings = bytearray(b"\0")
        offsets = []
        for text in (target, group, file, value):
            if text is None:
                offsets.append(0)
                continue
            offsets.append(len(strings))
            strings += _encoded("an option text", text) + b"\0"
        used = tail_offset(TRNOPT) + len(strings)
        if used + spare > MAX_DATA:
            raise ValueError("option record too long for one message")
        record = record_buffer(TRNOPT, len(strings) + spare)
        record.eOption = int(option)
        record.iTarget, record.iGroup, record.iFile, record.iItem = offsets
        ctypes.memmove(ctypes.addressof(record) + tail_offset(TRNOPT), bytes(strings), len(strings))
        return record, used + spare

    def get_option(self, option: Option, target: str, group: Optional[str] = None,
                   file: Optional[str] = None) -> str:
        """Reads an option item of a target, or of a group or file in it."""
        spare = 16384
        record, length = self._option_record(option, target, group, file, None, spare)
        self._with_record("RAKO_PRJ_GET_OPTITEM", record, length)
        answer = ctypes.string_at(ctypes.addressof(record), length)
        at = tail_offset(TRNOPT)
        return _bounded_text(answer, at + record.iItem, len(answer)) if record.iItem else ""

    def set_option(self, option: Option, value: str, target: str, group: Optional[str] = None,
                   file: Optional[str] = None) -> None:
        """Writes an option item (the IDE keeps it in memory)."""
        record, length = self._option_record(option, target, group, file, value, 0)
        self._with_record("RAKO_PRJ_SET_OPTITEM", record, length)

    # -- build and download ------------------------------------------------

    def _stream(self, call: Callable[[], T], cancel: Optional[Callable[[], None]]
                ) -> Generator[Tuple[str, Any], None, T]:
        """Runs a long command on a thread of its own and yields its output
        lines ("line", text) and progress steps ("progress", step) on the
        calling thread; returns its result, or raises its exception.

        The calling thread waits in slices, so Ctrl+C reaches it at once.
        Leaving early (an exception of the caller, Ctrl+C, a loop left)
        cancels a build with `cancel` and waits for its end. A debugger
        entry or a download has no cancel in DRWIRE: it goes on in the IDE,
        and the next command on the connection waits for it."""
        items: "queue.Queue[Tuple[str, Any]]" = queue.Queue()

        def run() -> None:
            try:
                with self._sinks:
                    self._build_sink = lambda line: items.put(("line", line))
                    self._progress_sink = lambda step: items.put(("progress", step))
                    try:
                        items.put(("done", call()))
                    finally:
                        self._build_sink = self._progress_sink = None
            except BaseException as error:  # handed to the waiting thread
                items.put(("error", error))

        worker = threading.Thread(target=run, name="rako-command", daemon=True)
        worker.start()
        finished = False
        try:
            while True:
                try:
                    kind, item = items.get(timeout=_WAIT_SLICE_S)
                except queue.Empty:
                    continue
                if kind == "done":
                    finished = True
                    result: T = item
                    return result
                if kind == "error":
                    finished = True
                    raise item
                yield kind, item
        finally:
            if not finished and cancel is not None:
                if self._open:
                    cancel()
                worker.join()

    def _long(self, call: Callable[[], T], cancel: Optional[Callable[[], None]] = None,
              on_line: Optional[Callable[[str], None]] = None,
              on_progress: Optional[Callable[[ProgressStep], None]] = None) -> T:
        """Runs a long command as :meth:`_stream` does, handing its lines and
        progress steps to the callbacks on this thread: an exception they
        raise ends the command as Ctrl+C does and is raised here."""
        stream = self._stream(call, cancel)
        try:
            while True:
                kind, item = next(stream)
                if kind == "line" and on_line is not None:
                    on_line(item)
                elif kind == "progress" and on_progress is not None:
                    on_progress(item)
        except StopIteration as end:
            result: T = end.value
            return result
        finally:
            stream.close()

    def build_output(self) -> str:
        """The whole output of the last build, rebuild or clean."""
        size = c_uint32()
        self._run("RAKO_GetBuildOutputSize", byref(size))
        text = ctypes.create_string_buffer(max(size.value, 1))
        self._run("RAKO_GetBuildOutput", text, max(size.value, 1))
        return text.value.decode("utf-8", "replace")

    def _build_outcome(self, export: str, arguments: Sequence[object]) -> BuildResult:
        """Runs a build and reads its outcome, on one thread: the error
        record is the calling thread's."""
        self._run(export, *arguments)
        record = self.last_error()
        output = self.build_output()
        if record.status in (RemoteStatus.BUILD_FAILED, RemoteStatus.BUILD_CANCELLED):
            raise BuildFailed(export, record.command, record.status, record.detail, output)
        return BuildResult(record.status, record.detail, output)

    def _build(self, export: str, arguments: Sequence[object], on_line: Optional[Callable[[str], None]]) -> BuildResult:
        return self._long(lambda: self._build_outcome(export, arguments), self.cancel_build, on_line=on_line)

    def build(self, on_line: Optional[Callable[[str], None]] = None) -> BuildResult:
        """Builds the project. `on_line` receives each output line as it comes.

        Raises :class:`BuildFailed` (with the output) when the build had
        errors or was cancelled.
        """
        return self._build("RAKO_PRJ_BUILD", [0], on_line)

    def rebuild(self, on_line: Optional[Callable[[str], None]] = None) -> BuildResult:
        """Rebuilds every file; as :meth:`build`."""
        return self._build("RAKO_PRJ_BUILD", [1], on_line)

    def clean(self, on_line: Optional[Callable[[str], None]] = None) -> BuildResult:
        """Removes the build's objects and image."""
        return self._build("RAKO_PRJ_CLEAN", [], on_line)

    def cancel_build(self) -> None:
        """Asks the IDE to cancel a running build; safe from any thread while the build runs."""
        self._run("RAKO_PRJ_BUILD_CANCEL")

    def build_lines(self, rebuild: bool = False) -> Iterator[str]:
        """Builds and yields the output lines while the build runs.

        After the last line it raises :class:`BuildFailed` when the build had
        errors. Leaving the loop early cancels the build.
        """
        stream = self._stream(lambda: self._build_outcome("RAKO_PRJ_BUILD", [1 if rebuild else 0]),
                              self.cancel_build)
        try:
            for kind, item in stream:
                if kind == "line":
                    yield item
        finally:
            stream.close()

    def flash(self, on_progress: Optional[Callable[[ProgressStep], None]] = None) -> None:
        """Downloads the image to the target's flash; `on_progress` receives
        each progress step. Ctrl+C, or an exception of `on_progress`, is
        raised at once; DRWIRE cannot cancel the download, which the IDE
        finishes before the next command on the connection runs."""
        self._long(lambda: self._run("RAKO_PRJ_FLASH_DOWNLOAD"), on_progress=on_progress)

    # -- run control -------------------------------------------------------

    def enter_debug(self, on_progress: Optional[Callable[[ProgressStep], None]] = None) -> None:
        """Enters the debugger (loads the image into the target). Ctrl+C, or
        an exception of `on_progress`, is raised at once; DRWIRE cannot
        cancel the entry, which the IDE finishes before the next command on
        the connection runs."""
        self._long(lambda: self._run("RAKO_DBG_ENTER"), on_progress=on_progress)

    def exit_debug(self) -> None:
        self._run("RAKO_DBG_EXIT")

    def _expect_stop(self) -> int:
        with self._changed:
            self._stops_seen = len(self._stops)
            return self._stops_seen

    def run(self) -> None:
        """Starts the target; :meth:`wait_for_stop` waits for its next stop."""
        self._expect_stop()
        self._run("RAKO_DBG_START_EXECUTION")

    def stop(self) -> Stop:
        """Stops the running target and returns its stop report."""
        self._expect_stop()
        self._run("RAKO_DBG_STOP_EXECUTION")
        return self.wait_for_stop()

    def is_running(self) -> bool:
        status = c_int32()
        self._run("RAKO_DBG_STATUS", byref(status))
        return status.value != 0

    def reset(self) -> None:
        self._run("RAKO_DBG_RESET")

    def wait_for_stop(self, timeout: float = 10.0) -> Stop:
        """The target's next stop after the last run, step or stop request."""
        with self._changed:
            if not self._changed.wait_for(
                lambda: len(self._stops) > self._stops_seen or self._lost or not self._open, timeout
            ):
                raise StopTimeout("the target did not stop within %g s" % timeout)
            stop = None
            if len(self._stops) > self._stops_seen:
                self._stops_seen += 1
                stop = self._stops[self._stops_seen - 1]
        if stop is None:
            raise ConnectionLost("wait_for_stop", Status.FAILED, text="the connection was lost while the target ran")
        return self._placed(stop)

    def _placed(self, stop: Stop) -> Stop:
        """The stop with the source file, line and function of its address
        (empty where the IDE knows none)."""
        try:
            place = self.address_to_line(stop.pc)
        except CommandError:
            return stop
        return dataclasses.replace(stop, file=place.file, line=place.line, function=place.function)

    def _step(self, export: str, wait: bool, timeout: float) -> Optional[Stop]:
        self._expect_stop()
        self._run(export)
        return self.wait_for_stop(timeout) if wait else None

    def step_line(self, wait: bool = True, timeout: float = 10.0) -> Optional[Stop]:
        """Runs one source line, over calls; returns where it stopped."""
        return self._step("RAKO_DBG_STEP_HLL", wait, timeout)

    def step_into(self, wait: bool = True, timeout: float = 10.0) -> Optional[Stop]:
        """Runs one source line, into a call."""
        return self._step("RAKO_DBG_STEP_INTO", wait, timeout)

    def step_instruction(self, wait: bool = True, timeout: float = 10.0) -> Optional[Stop]:
        """Runs one instruction."""
        return self._step("RAKO_DBG_STEP_INSTRUCTION", wait, timeout)

    def step_out(self, wait: bool = True, timeout: float = 10.0) -> Optional[Stop]:
        """Runs until the current function has returned."""
        return self._step("RAKO_DBG_STEP_OUT", wait, timeout)

    def run_to(self, expression: str, timeout: float = 10.0) -> Stop:
        """Creates an execution breakpoint, runs and waits for the stop."""
        self.create_breakpoint(expression)
        self.run()
        return self.wait_for_stop(timeout)

    # -- data --------------------------------------------------------------

    def evaluate(self, expression: str) -> Value:
        """Evaluates a C expression in the target."""
        v = VSET()
        v.str = _sstr(expression)
        self._with_record("RAKO_DBG_CALC_EXPRESSION", v, ctypes.sizeof(v))
        return _value_of(v.val)

    def read_register(self, name: str) -> Value:
        """Reads a virtual register by name."""
        v = VSET()
        v.str = _sstr(name)
        self._with_record("RAKO_DBG_VTR_GET", v, ctypes.sizeof(v))
        return _value_of(v.val)

    def write_register(self, name: str, value: Number, type: Optional[ValueType] = None) -> None:
        """Writes a virtual register; `type` defaults to the register's own."""
        v = VSET()
        v.str = _sstr(name)
        if isinstance(value, int) and not -(1 << 63) <= value < 1 << 64:
            raise OverflowError("a register value must fit 64 bits, not %d" % value)  # before the type is asked
        _set_value(v.val, value, type if type is not None else self.read_register(name).type)
        self._with_record("RAKO_DBG_VTR_SET", v, 17 + v.str.nLen)

    def read_memory(self, address: int, size: int) -> bytes:
        """Reads `size` bytes of target memory; raises :class:`MemoryAccessError`
        where the IDE reports one."""
        if size < 0:
            raise ValueError("negative size")
        _unsigned("address", address, 64)
        _unsigned("the last address", address + max(size, 1) - 1, 64)
        data = bytearray()
        while len(data) < size:
            n = min(size - len(data), MEMORY_CHUNK)
            m = record_buffer(AMEM, n)
            m.nAddr, m.nBytes = address + len(data), n
            self._with_record("RAKO_DBG_MEM_READ", m, tail_offset(AMEM) + n)
            if m.nErr:
                raise MemoryAccessError("RAKO_DBG_MEM_READ", m.nErrAddr, m.nErr)
            data += ctypes.string_at(ctypes.addressof(m) + tail_offset(AMEM), n)
        return bytes(data)

    def write_memory(self, address: int, data: bytes) -> None:
        """Writes bytes to target memory."""
        _unsigned("address", address, 64)
        _unsigned("the last address", address + max(len(data), 1) - 1, 64)
        done = 0
        while done < len(data):
            piece = data[done : done + MEMORY_CHUNK]
            m = record_buffer(AMEM, len(piece))
            m.nAddr, m.nBytes = address + done, len(piece)
            ctypes.memmove(ctypes.addressof(m) + tail_offset(AMEM), piece, len(piece))
            self._with_record("RAKO_DBG_MEM_WRITE", m, tail_offset(AMEM) + len(piece))
            if m.nErr:
                raise MemoryAccessError("RAKO_DBG_MEM_WRITE", m.nErrAddr, m.nErr)
            done += len(piece)

    def serial_read(self, channel: int = 0, size: int = 4096) -> bytes:
        """Reads up to `size` characters the target wrote to a serial channel."""
        s = record_buffer(SERIO, size)
        s.nChannel, s.nCount = _unsigned("channel", channel, 32), _unsigned("size", size, 32)
        self._with_record("RAKO_DBG_SERIAL_GET", s, tail_offset(SERIO) + size)
        count = min(s.nCount, size)
        return ctypes.string_at(ctypes.addressof(s) + tail_offset(SERIO), count)

    def serial_write(self, channel: int, data: bytes) -> None:
        s = record_buffer(SERIO, len(data))
        s.nChannel, s.nCount = _unsigned("channel", channel, 32), len(data)
        ctypes.memmove(ctypes.addressof(s) + tail_offset(SERIO), data, len(data))
        self._with_record("RAKO_DBG_SERIAL_PUT", s, tail_offset(SERIO) + len(data))

    # -- breakpoints and lists ---------------------------------------------

    @staticmethod
    def _breakpoint(b: BKRSP) -> Breakpoint:
        return Breakpoint(
            type=BreakpointType(b.eType) if b.eType in BreakpointType._value2member_map_ else b.eType,
            count=b.nCount,
            enabled=bool(b.bEnabled),
            tick_mark=b.nTickMark,
            address=b.nAddress,
            expression=read_c_string(bytes(b.szExpr)),
        )

    def create_breakpoint(self, expression: str, type: BreakpointType = BreakpointType.EXEC, count: int = 1,
                          access_size: int = 0, command: str = "") -> Breakpoint:
        """Creates a breakpoint: `file:line`, a function, an address expression,
        or for access types a variable."""
        expr = _encoded("the expression", expression) + b"\0"
        cmd = _encoded("the command", command) + b"\0"
        count, access_size = _unsigned("count", count, 32), _unsigned("access_size", access_size, 32)
        room = ctypes.sizeof(BKPARM) - BKPARM.szText.offset
        if len(expr) + len(cmd) > room:
            raise ValueError("expression and command exceed %d bytes" % room)
        p = BKPARM()
        p.eType, p.nCount, p.nAccSize = int(type), count, access_size
        p.nExprLen, p.nCmdLen = len(expr), len(cmd)
        ctypes.memmove(ctypes.addressof(p) + BKPARM.szText.offset, expr + cmd, len(expr) + len(cmd))
        answer, length = BKRSP(), c_uint32(ctypes.sizeof(BKRSP))
        self._run("RAKO_DBG_CREATE_BP", byref(p), 20 + len(expr) + len(cmd), byref(answer), byref(length))
        return self._breakpoint(answer)

    def _change(self, breakpoint: Union[Breakpoint, int], change: Change) -> Breakpoint:
        c = BKCHG()
        c.eChange = int(change)
        c.nTickMark = _unsigned("tick mark", breakpoint.tick_mark if isinstance(breakpoint, Breakpoint) else breakpoint, 32)
        answer, length = BKRSP(), c_uint32(ctypes.sizeof(BKRSP))
        self._run("RAKO_DBG_CHANGE_BP", byref(c), ctypes.sizeof(c), byref(answer), byref(length))
        return self._breakpoint(answer)

    def enable_breakpoint(self, breakpoint: Union[Breakpoint, int]) -> Breakpoint:
        return self._change(breakpoint, Change.ENABLEBP)

    def disable_breakpoint(self, breakpoint: Union[Breakpoint, int]) -> Breakpoint:
        return self._change(breakpoint, Change.DISABLEBP)

    def delete_breakpoint(self, breakpoint: Union[Breakpoint, int]) -> Breakpoint:
        return self._change(breakpoint, Change.KILLBP)

    def breakpoints(self) -> List[Breakpoint]:
        """Every breakpoint, in creation order."""
        def call(buffer: ctypes.Array[Any], index: ctypes.Array[Any], count: c_int32) -> int:
            return int(self._dll.RAKO_DBG_ENUMERATE_BP(self.handle, buffer, index, byref(count)))

        buffer, index, _ = self._enumerate(call, BKRSP_SLOT, "RAKO_DBG_ENUMERATE_BP")
        return [self._breakpoint(BKRSP.from_buffer_copy(buffer, slot * BKRSP_SLOT)) for slot in index]

    def stack(self) -> List[StackFrame]:
        """The call stack, innermost frame first."""
        request = iSTACKENUM()

        def call(buffer: ctypes.Array[Any], _index: ctypes.Array[Any], count: c_int32) -> int:
            return int(self._dll.RAKO_DBG_ENUM_STACK(self.handle, byref(request), buffer, byref(count)))

        buffer, _, count = self._enumerate(call, STACK_SLOT, "RAKO_DBG_ENUM_STACK")
        frames = []
        for k in range(count):
            e = STACKENUM.from_buffer_copy(buffer, k * STACK_SLOT)
            frames.append(StackFrame(e.nItem, e.nAdr, e.nRetAdr, read_c_string(bytes(e.aReserved))))
        return frames

    def registers(self) -> List[Register]:
        """The virtual registers with their values."""
        request = iVTRENUM()
        request.nFlags = 1

        def call(buffer: ctypes.Array[Any], index: ctypes.Array[Any], count: c_int32) -> int:
            return int(self._dll.RAKO_DBG_ENUM_VTR(self.handle, byref(request), buffer, index, byref(count)))

        buffer, index, _ = self._enumerate(call, AVTR_UNIT, "RAKO_DBG_ENUM_VTR")
        fixed = tail_offset(AVTR)
        registers = []
        for unit in index:
            offset = unit * AVTR_UNIT
            if offset + fixed > len(buffer):
                continue
            padded = buffer[offset : offset + fixed] + b"\0"
            a = AVTR.from_buffer_copy(padded)
            value = _value_of(a.value)
            registers.append(Register(
                number=a.vtrNo,
                name=_bounded_text(buffer, offset + fixed, len(buffer)),
                type=value.type,
                value=value.value if a.bValue else None,
                frequency=bool(a.vtrFrq),
                clock=bool(a.vtrClock),
            ))
        return registers

    def address_to_line(self, address: int) -> SourceLine:
        """The source file, line and function of a code address."""
        request = ADRMTFL()
        request.nFlags, request.nAdr = 1, address
        room = tail_offset(AFLMAP) + 2048
        answer = record_buffer(AFLMAP, 2048)
        length = c_uint32(room)
        self._run("RAKO_DBG_ADR_TOFILELINE", byref(request), byref(answer), byref(length))
        raw = ctypes.string_at(ctypes.addressof(answer), min(length.value, room))
        text_at = tail_offset(AFLMAP)

        def text(offset: int) -> str:
            return _bounded_text(raw, text_at + offset, len(raw)) if offset else ""

        return SourceLine(answer.nLine, answer.nAdr, text(answer.iFile), text(answer.iFunc))

    # -- notifications -----------------------------------------------------

    def notifications(self, queue: int = 0, timeout: Optional[float] = None, *,
                      idle: Optional[float] = None) -> Iterator[Notification]:
        """Yields the notifications of one queue (0 to 2) as they arrive.

        The iteration ends `timeout` seconds after it began (a deadline, also
        while notifications keep coming), when none arrives within `idle`
        seconds, or when the connection is closed; None: no such limit."""
        if queue not in (0, 1, 2):
            raise ValueError("queue is 0, 1 or 2")
        q = self._queues[queue]
        deadline = None if timeout is None else time.monotonic() + timeout
        while True:
            wait = idle
            if deadline is not None:
                left = max(deadline - time.monotonic(), 0.0)
                wait = left if wait is None else min(wait, left)
            with self._changed:
                if not self._changed.wait_for(lambda: bool(q) or not self._open, wait):
                    return
                if not q:
                    return
                item = q.popleft()
            yield item
            if deadline is not None and time.monotonic() >= deadline:
                return

    def flush(self, queue: int = 0) -> None:
        """Empties one notification queue."""
        with self._changed:
            self._queues[queue].clear()


__all__ = ["Library", "Connection", "MEMORY_CHUNK"]
