"""Plain results returned by the connection's methods."""
from __future__ import annotations

from dataclasses import dataclass
from typing import Optional, Union

from ._constants import BreakpointType, Code, Progress, RemoteStatus, StopReason, ValueType

Number = Union[int, float]


@dataclass(frozen=True)
class ErrorRecord:
    """The calling thread's last failure on a connection."""

    command: int
    status: int
    detail: str

    @property
    def status_name(self) -> str:
        from ._constants import remote_status_name

        return remote_status_name(self.status)


@dataclass(frozen=True)
class BuildResult:
    """Outcome of a build, rebuild or clean that ran to its end."""

    status: int  #: 0, or RemoteStatus.BUILD_OK_WARNING
    detail: str
    output: str

    @property
    def warnings(self) -> bool:
        return self.status == RemoteStatus.BUILD_OK_WARNING


@dataclass(frozen=True)
class Value:
    """A typed value from the target."""

    type: ValueType
    value: Number


@dataclass(frozen=True)
class Breakpoint:
    type: BreakpointType
    count: int
    enabled: bool
    tick_mark: int
    address: int
    expression: str


@dataclass(frozen=True)
class StackFrame:
    item: int
    address: int
    return_address: int
    function: str  #: as the simulated IDE fills the reserved bytes; may be empty


@dataclass(frozen=True)
class Register:
    number: int
    name: str
    type: ValueType
    value: Optional[Number]
    frequency: bool
    clock: bool


@dataclass(frozen=True)
class Stop:
    """A stop report of the target."""

    reason: StopReason
    pc: int
    address: int
    breakpoint: int
    tick_mark: int
    file: str = ""  #: source file of `pc`, as the IDE names it; "" where it knows none
    line: int = 0  #: source line of `pc`; 0 where it knows none
    function: str = ""


@dataclass(frozen=True)
class SourceLine:
    line: int
    address: int
    file: str
    function: str


@dataclass(frozen=True)
class ProgressStep:
    kind: Progress
    value: int
    text: str


@dataclass(frozen=True)
class Notification:
    """One notification from the IDE: its message code, and for reports
    (`Code.ASYNC_MSG`) the command word and status of its item prefix."""

    code: int
    command: int
    status: int
    data: bytes

    @property
    def code_name(self) -> str:
        from ._constants import code_name

        return code_name(self.code)

    @property
    def is_report(self) -> bool:
        return self.code == Code.ASYNC_MSG
