"""The library and its connections."""
from __future__ import annotations

import atexit
import ctypes
import logging
import queue
import struct
import threading
from collections import deque
from ctypes import byref, c_int32, c_uint32
from typing import Callable, Deque, Iterator, List, Optional, Sequence, Set, Tuple, Type, TypeVar, Union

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
    val.vType = int(vtype)
    if vtype == ValueType.FLOAT:
        val.value.f = float(value)
    elif vtype == ValueType.DOUBLE:
        val.value.d = float(value)
    elif vtype in (ValueType.INT64, ValueType.UINT64):
        val.value.u64 = int(value) & 0xFFFFFFFFFFFFFFFF
    else:
        val.value.u32 = int(value) & 0xFFFFFFFF


def _sstr(text: str) -> SSTR:
    raw = text.encode()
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
        ide: Optional[str] = None,
        mode: Mode = Mode.NORMAL,
        log: Optional[str] = None,
        keep_log: bool = False,
        on_log: Optional[Callable[[str], None]] = None,
        on_notification: Optional[Callable[[Notification], None]] = None,
        on_disconnect: Optional[Callable[[], None]] = None,
        queue_size: int = 1000,
    ) -> "Connection":
        """Opens a connection; see :class:`Connection`."""
        self.init()
        connection = Connection(
            self, name, port, ide, mode, log, keep_log, on_log, on_notification, on_disconnect, queue_size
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
        self._log_cb = _library.LOG_CB(self._logged) if on_log else _library.LOG_CB()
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
            where = "launch %s on port %s" % (ide, port or "from the pool") if ide else "reach port %d" % port
            raise ConnectError("cannot %s: %s" % (where, library.status_text(result)))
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
        if result == Status.SUCCESS:
            self._lost = False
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
        raw = b"".join(n.encode() + b"\0" for n in names)
        if len(raw) > MAX_DATA - 8:
            raise ValueError("names too long for one message")
        record = record_buffer(PRJDATA, len(raw))
        record.nLen = len(raw)
        ctypes.memmove(ctypes.addressof(record) + tail_offset(PRJDATA), raw, len(raw))
        self._with_record(export, record, 8 + len(raw))

    def load_project(self, path: str) -> None:
        """Loads a .dr2 project (the IDE reads the path)."""
        self._names("RAKO_PRJ_LOAD", path)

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

    def _enumerate(self, call: Callable[[ctypes.Array, ctypes.Array, c_int32], int], unit: int, export: str,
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
        def call(buffer: ctypes.Array, index: ctypes.Array, count: c_int32) -> int:
            return self._dll.RAKO_PRJ_ENUM_GROUPS(self.handle, buffer, index, byref(count))

        buffer, index, _ = self._enumerate(call, SSTR_UNIT, "RAKO_PRJ_ENUM_GROUPS")
        return self._sstr_units(buffer, index)

    def files(self, group: str) -> List[str]:
        """The files of one group."""
        name = _sstr(group)

        def call(buffer: ctypes.Array, index: ctypes.Array, count: c_int32) -> int:
            return self._dll.RAKO_PRJ_ENUM_FILES(self.handle, byref(name), 4 + name.nLen + 1, buffer, index,
                                                byref(count))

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
            strings += text.encode() + b"\0"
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

    def _long(self, call: Callable[[], None], on_line: Optional[Callable[[str], None]] = None,
              on_progress: Optional[Callable[[ProgressStep], None]] = None) -> None:
        with self._sinks:
            self._build_sink, self._progress_sink = on_line, on_progress
            try:
                call()
            finally:
                self._build_sink = self._progress_sink = None

    def build_output(self) -> str:
        """The whole output of the last build, rebuild or clean."""
        size = c_uint32()
        self._run("RAKO_GetBuildOutputSize", byref(size))
        text = ctypes.create_string_buffer(max(size.value, 1))
        self._run("RAKO_GetBuildOutput", text, max(size.value, 1))
        return text.value.decode("utf-8", "replace")

    def _build(self, export: str, arguments: Sequence[object], on_line: Optional[Callable[[str], None]]) -> BuildResult:
        self._long(lambda: self._run(export, *arguments), on_line=on_line)
        record = self.last_error()
        output = self.build_output()
        if record.status in (RemoteStatus.BUILD_FAILED, RemoteStatus.BUILD_CANCELLED):
            raise BuildFailed(export, record.command, record.status, record.detail, output)
        return BuildResult(record.status, record.detail, output)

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
        lines: "queue.Queue[Union[str, BaseException, None]]" = queue.Queue()
        outcome: List[BuildResult] = []

        def run() -> None:
            try:
                outcome.append(self._build("RAKO_PRJ_BUILD", [1 if rebuild else 0], lines.put))
                lines.put(None)
            except BaseException as error:  # handed to the consuming thread
                lines.put(error)

        worker = threading.Thread(target=run, name="rako-build", daemon=True)
        worker.start()
        finished = False
        try:
            while True:
                item = lines.get()
                if item is None:
                    finished = True
                    return
                if isinstance(item, BaseException):
                    finished = True
                    raise item
                yield item
        finally:
            if not finished and self._open:
                self.cancel_build()
            worker.join()

    def flash(self, on_progress: Optional[Callable[[ProgressStep], None]] = None) -> None:
        """Downloads the image to the target's flash; `on_progress` receives each progress step."""
        self._long(lambda: self._run("RAKO_PRJ_FLASH_DOWNLOAD"), on_progress=on_progress)

    # -- run control -------------------------------------------------------

    def enter_debug(self, on_progress: Optional[Callable[[ProgressStep], None]] = None) -> None:
        """Enters the debugger (loads the image into the target)."""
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
            if len(self._stops) > self._stops_seen:
                self._stops_seen += 1
                return self._stops[self._stops_seen - 1]
        raise ConnectionLost("wait_for_stop", Status.FAILED, text="the connection was lost while the target ran")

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
        _set_value(v.val, value, type if type is not None else self.read_register(name).type)
        self._with_record("RAKO_DBG_VTR_SET", v, 17 + v.str.nLen)

    def read_memory(self, address: int, size: int) -> bytes:
        """Reads `size` bytes of target memory; raises :class:`MemoryAccessError`
        where the IDE reports one."""
        if size < 0:
            raise ValueError("negative size")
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
        s.nChannel, s.nCount = channel, size
        self._with_record("RAKO_DBG_SERIAL_GET", s, tail_offset(SERIO) + size)
        count = min(s.nCount, size)
        return ctypes.string_at(ctypes.addressof(s) + tail_offset(SERIO), count)

    def serial_write(self, channel: int, data: bytes) -> None:
        s = record_buffer(SERIO, len(data))
        s.nChannel, s.nCount = channel, len(data)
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
        expr, cmd = expression.encode() + b"\0", command.encode() + b"\0"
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
        c.nTickMark = breakpoint.tick_mark if isinstance(breakpoint, Breakpoint) else breakpoint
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
        def call(buffer: ctypes.Array, index: ctypes.Array, count: c_int32) -> int:
            return self._dll.RAKO_DBG_ENUMERATE_BP(self.handle, buffer, index, byref(count))

        buffer, index, _ = self._enumerate(call, BKRSP_SLOT, "RAKO_DBG_ENUMERATE_BP")
        return [self._breakpoint(BKRSP.from_buffer_copy(buffer, slot * BKRSP_SLOT)) for slot in index]

    def stack(self) -> List[StackFrame]:
        """The call stack, innermost frame first."""
        request = iSTACKENUM()

        def call(buffer: ctypes.Array, _index: ctypes.Array, count: c_int32) -> int:
            return self._dll.RAKO_DBG_ENUM_STACK(self.handle, byref(request), buffer, byref(count))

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

        def call(buffer: ctypes.Array, index: ctypes.Array, count: c_int32) -> int:
            return self._dll.RAKO_DBG_ENUM_VTR(self.handle, byref(request), buffer, index, byref(count))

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

    def notifications(self, queue: int = 0, timeout: Optional[float] = None) -> Iterator[Notification]:
        """Yields the notifications of one queue (0 to 2) as they arrive.

        The iteration ends when none arrives within `timeout` seconds (None:
        it waits until the connection is closed)."""
        if queue not in (0, 1, 2):
            raise ValueError("queue is 0, 1 or 2")
        q = self._queues[queue]
        while True:
            with self._changed:
                if not self._changed.wait_for(lambda: bool(q) or not self._open, timeout):
                    return
                if not q:
                    return
                item = q.popleft()
            yield item

    def flush(self, queue: int = 0) -> None:
        """Empties one notification queue."""
        with self._changed:
            self._queues[queue].clear()


__all__ = ["Library", "Connection", "MEMORY_CHUNK"]
