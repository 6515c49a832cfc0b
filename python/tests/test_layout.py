"""The ctypes records and the enums agree with the C header: a C program
generated from the Python side prints what the compiler says."""
from __future__ import annotations

import ctypes
import os
import re
import shutil
import subprocess
from pathlib import Path
from typing import Any, Dict, List, Tuple

import pytest

import rako
from rako import _constants

from conftest import INCLUDE_DIR

CC = os.environ.get("CC") or shutil.which("cc") or shutil.which("gcc")


def _fields(record: type) -> List[Tuple[str, bool]]:
    """(name, is a bit field) of each field."""
    return [(f[0], len(f) == 3) for f in record._fields_]


def _members() -> List[Tuple[str, int]]:
    """(C name, Python value) of every enum member and size constant."""
    members = [(_constants.c_name(m), int(m)) for enum in _constants.C_PREFIX for m in enum.__members__.values()]
    members += [(c, getattr(_constants, py)) for py, c in _constants.SIZES.items()]
    return members


def _probe(tmp_path: Path) -> Dict[str, int]:
    lines = ["#include <stddef.h>", "#include <stdio.h>", '#include "RAKO.h"', "int main(void) {"]
    for record in rako.RECORDS:
        name = record.__name__
        lines.append('printf("sizeof %s %%zu\\n", sizeof(%s));' % (name, name))
        for field, bits in _fields(record):
            if not bits:
                lines.append('printf("offset %s.%s %%zu\\n", offsetof(%s, %s));' % (name, field, name, field))
    for c_name, _ in _members():
        lines.append('printf("value %s %%lld\\n", (long long)(%s));' % (c_name, c_name))
    lines += ["return 0;", "}"]
    source = tmp_path / "probe.c"
    source.write_text("\n".join(lines))
    program = tmp_path / "probe"
    subprocess.run([CC, "-std=c99", "-I", str(INCLUDE_DIR), str(source), "-o", str(program)], check=True)
    out = subprocess.run([str(program)], check=True, capture_output=True, text=True).stdout
    return {" ".join(line.split()[:2]): int(line.split()[2]) for line in out.splitlines()}


@pytest.fixture(scope="module")
def c_side(tmp_path_factory: pytest.TempPathFactory) -> Dict[str, int]:
    if not CC:
        pytest.skip("no C compiler to read the header with")
    return _probe(tmp_path_factory.mktemp("probe"))


@pytest.mark.parametrize("record", rako.RECORDS, ids=lambda r: r.__name__)
def test_record_layout_matches_header(record: type, c_side: Dict[str, int]) -> None:
    name = record.__name__
    assert ctypes.sizeof(record) == c_side["sizeof " + name]
    for field, bits in _fields(record):
        if not bits:
            assert getattr(record, field).offset == c_side["offset %s.%s" % (name, field)], field


def test_every_value_matches_header(c_side: Dict[str, int]) -> None:
    wrong = {c: (py, c_side["value " + c]) for c, py in _members() if c_side["value " + c] != py}
    assert wrong == {}


def test_every_header_code_has_a_python_name() -> None:
    """Names the header defines with the enum prefixes are all known here."""
    header = (INCLUDE_DIR / "RAKO.h").read_text()
    prefixes = r"(?:GEN|PRJ|DBG|VNT|DR_STATUS|RAKO_STATUS|RAKO_CB|RAKO_PBAR|VTT|BRKTYPE|CHG|STOPREASON|OPT|BUILD_COMPLETE)_"
    defined = set(re.findall(r"\b(%s[A-Za-z0-9_]+)\s*=" % prefixes, header))
    defined |= set(re.findall(r"\b\w+\(\s*(%s[A-Za-z0-9_]+)\s*," % prefixes, header))
    known = {c for c, _ in _members()}
    assert defined and defined - known == set()


@pytest.mark.parametrize(
    "name,value,expected",
    [
        (rako.code_name, int(rako.Code.PRJ_LOAD), "PRJ_LOAD"),
        (rako.code_name, int(rako.Code.NULL_CMD), "NULL_CMD"),
        (rako.code_name, 0x7777, "0x7777"),
        (rako.code_name, 2 ** 32 + int(rako.Code.PRJ_LOAD), "0x1%08X" % int(rako.Code.PRJ_LOAD)),
        (rako.remote_status_name, 0, "OK"),
        (rako.remote_status_name, int(rako.RemoteStatus.NO_PROJECT), "DR_STATUS_NO_PROJECT"),
        (rako.remote_status_name, 0x7777, "DR_STATUS_???"),
        (rako.remote_status_name, -1, "DR_STATUS_???"),
    ],
    ids=lambda v: v.__name__ if callable(v) else str(v),
)
def test_names_are_the_librarys(name: Any, value: int, expected: str) -> None:
    assert name(value) == expected


def test_every_code_and_status_has_the_librarys_name() -> None:
    """The library names every member of the enums, and as the header spells it."""
    assert [rako.code_name(c) for c in rako.Code] == [c.name for c in rako.Code]
    named = ["DR_STATUS_" + s.name for s in rako.RemoteStatus if s]
    assert [rako.remote_status_name(s) for s in rako.RemoteStatus if s] == named
