#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The seeds are kept in the repository; run this again only when an input
layout of a target changes. Each seed is a short, realistic exchange or
message, so that the fuzzers start from every message kind and record.
"""
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

HEADER = os.path.join(HERE, "..", "lib", "protocol", "RAKO.h")


def header_constants():
    """The message codes of RAKO_MESSAGE_MAP and the DR_STATUS_* remote
    statuses, read from the public header so that no code is written twice."""
    with open(HEADER) as f:
        text = f.read()
    codes = {name: int(value, 16) for name, value in re.findall(r"X\((\w+), (0x[0-9A-Fa-f]+), [01]\)", text)}
    statuses = {name: int(value) for name, value in re.findall(r"\b(DR_STATUS_\w+) = (\d+)", text)}
    if "VNT_INCOMPATIBLE" not in codes or "DR_STATUS_BUFFER_TOO_SMALL" not in statuses:
        raise SystemExit("%s: message map or remote statuses not found" % HEADER)
    return {**codes, **statuses}


# Every message code and remote status by its header name (PRJ_BUILD, DR_STATUS_PARSE_ERROR, ...).
globals().update(header_constants())

# Command rows of the receive and record fuzzers (command_fixture.cpp).
ROW_GROUPS, ROW_REGISTERS, ROW_BREAKPOINTS, ROW_STACK, ROW_BUILD, ROW_CLEAN, ROW_CREATE_BP, ROW_ENTER = range(8)
WHOLE, ONE_BYTE, AT_POINT, CHUNKS = range(4)


def u32(*words):
    return struct.pack("<%dI" % len(words), *words)


def message(code, data=b""):
    return u32(len(data) + 32, code, len(data), 0, 0, 0, 0, 0) + data


def report(kind, status=0, payload=b""):
    return message(ASYNC_MSG, u32(kind, status) + payload)


def response(command, status=0, payload=b""):
    return message(CMD_RESPONSE, u32(command, status) + payload)


def detail(text):
    """Offsets 8..15 unread, length at 16, text from 20."""
    return u32(0, 0, len(text)) + text


def sstr(text):
    return struct.pack("<i", len(text)) + text + b"\0"


def prjdata(code, text):
    return u32(len(text), code) + text


def bkrsp(expr):
    return u32(1, 2, 1, 0x1234) + struct.pack("<Q", 0x8000) + u32(len(expr) + 1) + expr + b"\0"


def avtr(name):
    return u32(0x801 | 4 << 1) + bytes(28) + u32(4) + u32(7, 0) + name + b"\0"


def stackenum(item):
    return u32(item) + struct.pack("<QQ", 0x1000 + item, 0x2000 + item) + bytes(28)


def tval(kind, low, high=0):
    return u32(kind, low, high)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- receive: cut, routing, extra awaited codes, split, capacity, record buffer, stream

def receive(name, stream, cut=WHOLE, chunk=1, row=0, notified=False, raw_dump=False, extra=(), split=0,
            capacity=8, answer=600):
    routing = int(notified) | int(raw_dump) << 1 | row << 2 | len(extra) << 5
    head = bytes([cut | (chunk - 1) << 2, routing]) + b"".join(struct.pack("<H", c) for c in extra)
    head += struct.pack("<HbH", split, capacity, answer)
    write("receive", name, head + stream)


build_session = (response(PRJ_BUILD) + report(PRJ_PBAR_INIT, 0, detail(b"Build")) +
                 message(PRJ_BUILD_OUTPUT, prjdata(0, b"compiling main.c")) +
                 message(PRJ_BUILD_OUTPUT, prjdata(0, b"main.c(3): warning: unused")) +
                 message(PRJ_BUILD_OUTPUT, prjdata(0, b"linking...")) + message(PRJ_BUILD_COMPLETE, prjdata(2, b"")))
receive("build_whole", build_session, row=ROW_BUILD)
receive("build_bytes_notified", build_session, cut=ONE_BYTE, row=ROW_BUILD, notified=True, raw_dump=True)
receive("clean_split", build_session, cut=AT_POINT, split=45, row=ROW_CLEAN)

groups = (response(PRJ_ENUM_GROUPS) + message(PRJ_ENUM_GROUPS_START, u32(PRJ_ENUM_GROUPS, 0)) +
          b"".join(message(PRJ_ENUM_GROUPS_ENU, u32(PRJ_ENUM_GROUPS, 0) + sstr(n)) for n in (b"Source", b"Lib", b"x" * 300)) +
          message(PRJ_ENUM_GROUPS_END, u32(PRJ_ENUM_GROUPS, 0)))
receive("groups_chunks", groups, cut=CHUNKS, chunk=7, row=ROW_GROUPS, capacity=5)
receive("groups_too_small", groups, row=ROW_GROUPS, capacity=1)

registers = (message(DBG_ENUM_VTR_START, u32(DBG_ENUM_VTR, 0)) +
             b"".join(message(DBG_ENUM_VTR_ENU, u32(DBG_ENUM_VTR, 0) + avtr(n)) for n in (b"PC", b"r" * 50)) +
             message(DBG_ENUM_VTR_END, u32(DBG_ENUM_VTR, 0)))
receive("registers", registers, cut=CHUNKS, chunk=13, row=ROW_REGISTERS, capacity=6)

breakpoints = (message(DBG_BP_ENUM_START, u32(DBG_ENUMERATE_BP, 0)) +
               b"".join(message(DBG_BP_ENUMERATED, u32(DBG_ENUMERATE_BP, 0) + bkrsp(e)) for e in (b"main", b"i == 3")) +
               message(DBG_BP_ENUM_END, u32(DBG_ENUMERATE_BP, 0)))
receive("breakpoints_notified", breakpoints, row=ROW_BREAKPOINTS, notified=True, capacity=3)

stack = (message(DBG_ENUM_STACK_START, u32(DBG_ENUM_STACK, 0)) +
         b"".join(message(DBG_ENUM_STACK_ENU, u32(DBG_ENUM_STACK, 0) + stackenum(i)) for i in range(3)) +
         message(DBG_ENUM_STACK_END, u32(DBG_ENUM_STACK, 0)))
receive("stack", stack, cut=AT_POINT, split=100, row=ROW_STACK, capacity=2)

create = (response(DBG_CREATE_BP) + report(DR_MSGBOX_MSG, 1, detail(b"Really?")) +
          message(DBG_CHANGE_BP, u32(DBG_CHANGE_BP, DR_STATUS_BP_CREATED) + bkrsp(b"main")) +
          report(DBG_CHANGE_BP, DR_STATUS_BP_CREATED, bkrsp(b"main")))
receive("create_breakpoint", create, row=ROW_CREATE_BP, extra=(DBG_CHANGE_BP,), answer=40)

enter = (response(DBG_ENTER) + report(DBG_VERIFY_CODE, DR_STATUS_VERIFY_FAILED, detail(b"differs at 0x100")) +
         report(PRJ_PBAR_TEXT, 0, detail(b"Loading")) + report(DBG_ENTER))
receive("enter_notified", enter, cut=CHUNKS, chunk=3, row=ROW_ENTER, notified=True)

others = (report(DBG_WAKE) + message(VNT_MESSAGE, b"agent says hi") + message(DBG_CALLBACK) +
          message(0x5003) + response(GEN_GET_VERSION, 0, u32(207)) + message(TST_1, b"test"))
receive("others", others, cut=ONE_BYTE, extra=(DBG_WAKE, VNT_MESSAGE, 0x5003))
receive("others_notified", others, notified=True, raw_dump=True, extra=(DBG_CALLBACK,))

largest = message(PRJ_ENUM_GROUPS_ENU, u32(PRJ_ENUM_GROUPS, 0) + sstr(b"L" * 200) + bytes(32768 - 8 - 205))
receive("largest", largest + message(PRJ_ENUM_GROUPS_END), cut=CHUNKS, chunk=64, capacity=127)
receive("total_too_long", u32(32801) + bytes(40))
receive("total_too_short", message(DBG_CALLBACK) + u32(31) + bytes(40), cut=ONE_BYTE)
receive("ends_inside_message", message(DBG_CALLBACK) + message(VNT_MESSAGE, b"cut off")[:20], cut=AT_POINT, split=33)
# Items too short for their prefix once took no unit and shared one.
short_items = (u32(40, DBG_ENUM_VTR_ENU, 0, 0, 0, 0, 0, 0) + u32(DBG_ENUM_VTR, 0) + message(DBG_ENUM_VTR_ENU) +
               message(DBG_ENUM_VTR_ENU, u32(DBG_ENUM_VTR, 0) + avtr(b"R1")) + message(DBG_ENUM_VTR_END))
receive("regression_items_without_prefix", short_items, row=ROW_REGISTERS, capacity=8)
receive("lying_data_length", u32(40, PRJ_BUILD_OUTPUT, 5000, 0, 0, 0, 0, 0) + u32(100, 0), row=ROW_BUILD)

# ---- traffic_log: elapsed, short buffer, library status, code, data length word, data

def log_seed(name, code, data, elapsed=3723456, short=60, status=0):
    write("traffic_log", name, u32(elapsed) + bytes([short]) + u32(status & 0xFFFFFFFF, code, len(data)) + data)


log_seed("version", CMD_RESPONSE, u32(GEN_GET_VERSION, 0, 207))
log_seed("status_running", CMD_RESPONSE, u32(DBG_STATUS, 0, 1))
log_seed("parse_error", CMD_RESPONSE, u32(DBG_CALC_EXPRESSION, DR_STATUS_PARSE_ERROR) + detail(b"x"), status=9)
log_seed("optitem", CMD_RESPONSE, u32(PRJ_GET_OPTITEM, 0, 4, 1, 5, 0, 0) + b"\0tgt\0grp\0")
log_seed("calc_double", CMD_RESPONSE, u32(DBG_CALC_EXPRESSION, 0) + tval(11, 0, 0x40090000) + sstr(b"pi"))
log_seed("calc_int64", DBG_CALC_EXPRESSION, tval(19, 1, 2) + sstr(b"big"))
log_seed("mem_read", CMD_RESPONSE, u32(DBG_MEM_READ, 0) + struct.pack("<QIQI", 0x20000000, 4, 0, 0) + b"\x01\x02\x03\x04")
log_seed("mem_write", DBG_MEM_WRITE, struct.pack("<QIQI", 0x20000000, 2, 0, 0) + b"\xAA\xBB")
log_seed("serial", DBG_SERIAL_PUT, struct.pack("<HHI", 1, 0, 5) + b"hello")
log_seed("serial_get", CMD_RESPONSE, u32(DBG_SERIAL_GET, 0) + struct.pack("<HHI", 0, 0, 3) + b"abc")
log_seed("fileline", CMD_RESPONSE, u32(DBG_ADR_TOFILELINE, 0, 12) + struct.pack("<QII", 0x100, 1, 8) +
         bytes(20) + b"\0main.c\0main\0")
log_seed("debug_target", PRJ_SET_DEBUG_TARGET, u32(1) + bytes(40))
log_seed("debug_target_answer", CMD_RESPONSE, u32(PRJ_GET_DEBUG_TARGET, 0, 0) + bytes(40))
log_seed("stop_reason", ASYNC_MSG, u32(DBG_STOP_EXECUTION, 0) + bytes(12) + u32(0x0C) +
         struct.pack("<QQII", 0x100, 0x200, 3, 0x55))
log_seed("progress", ASYNC_MSG, u32(PRJ_PBAR_TEXT, 0) + detail(b"Erasing"), elapsed=400 * 3600000)
log_seed("breakpoint_change", DBG_CHANGE_BP, u32(DBG_CHANGE_BP, DR_STATUS_BP_CREATED) + bkrsp(b"count > 10"))
log_seed("breakpoint_request", DBG_CREATE_BP, u32(1, 1, 4, 5, 3) + b"main\0go\0")
log_seed("build_output", PRJ_BUILD_OUTPUT, prjdata(0, b"compiling a.c\0b.c\0"))
log_seed("load", PRJ_LOAD, prjdata(0, b"C:\\p\\demo.prj\0"), short=1)
log_seed("group", PRJ_ENUM_GROUPS_ENU, u32(PRJ_ENUM_GROUPS, 0) + sstr(b"Startup"))
log_seed("files_request", PRJ_ENUM_FILES, sstr(b"Source"))
log_seed("stack_entry", DBG_ENUM_STACK_ENU, u32(DBG_ENUM_STACK, 0) + stackenum(1))
log_seed("register", DBG_ENUM_VTR_ENU, u32(DBG_ENUM_VTR, 0) + avtr(b"R0"))
log_seed("register_request", DBG_ENUM_VTR, u32(1) + bytes(28))
log_seed("showcode", DBG_ADR_SHOWCODE, struct.pack("<QI", 0x400, 0xF) + bytes(28))
log_seed("float", DBG_CALC_EXPRESSION, tval(10, 0x3FC00000) + sstr(b"f"))
log_seed("vantor", VNT_MESSAGE, b"hello from the agent")
log_seed("serial_largest", CMD_RESPONSE, u32(DBG_SERIAL_GET, 0) + struct.pack("<HHI", 0, 0, 32752) + b"S" * 32752)
log_seed("unknown", 0x201B, b"\xFF" * 7, status=-3)

# ---- record_readers: capacity, record buffer, error text size, data length word, data

def record_seed(name, data, capacity=4, answer=540, text=1024):
    write("record_readers", name, struct.pack("<bHH", capacity, answer, text - 1) + u32(len(data)) + data)


record_seed("breakpoint_created", u32(DBG_CHANGE_BP, DR_STATUS_BP_CREATED) + bkrsp(b"main"))
record_seed("breakpoint_too_big", u32(DBG_CHANGE_BP, DR_STATUS_BP_CREATED) + bkrsp(b"e" * 100), answer=40)
record_seed("build_complete", prjdata(3, b""))
record_seed("build_output", prjdata(0, b"linking..."), text=5)
record_seed("build_output_long_length", u32(5000, 0) + b"Program Size: data=1")
record_seed("detail_text", u32(PRJ_LOAD, DR_STATUS_PARSE_ERROR) + detail(b"unexpected token"), text=8)
record_seed("detail_negative_length", u32(PRJ_LOAD, DR_STATUS_PARSE_ERROR, 0, 0, 0xFFFFFFFF) + b"no terminator")
record_seed("group_two_units", u32(PRJ_ENUM_GROUPS, 0) + sstr(b"g" * 300), capacity=3)
record_seed("stack_entry", u32(DBG_ENUM_STACK, 0) + stackenum(0), capacity=1)
record_seed("register", u32(DBG_ENUM_VTR, 0) + avtr(b"r" * 50), capacity=-2)
# Progress reports whose data section ends before the text at offset 20.
record_seed("progress_prefix_only", u32(PRJ_PBAR_TEXT, 0))
record_seed("progress_ends_at_length", u32(PRJ_PBAR_SET, 0, 0, 0, 7))

# ---- sim: mode (0 project text, 1 C source, 2 assembler, 3 requests), then text or state and requests

def sim_seed(name, mode, body):
    write("sim", name, bytes([mode]) + body)


def request(code, data=b""):
    return struct.pack("<HH", code, len(data)) + data


sim_seed("project", 0, b"[project]\nname = P\nrom = 0x0, 0x40000\n[target T]\ncdefine = A=1\n[group G]\n"
         b"file = a.c\n[file G | a.c]\nexclude = no\n")
sim_seed("source", 1, b"#define N 3\n#if N > 2\nint x = N;\n#endif\nint main(void)\n{\n  x += 1;\n  printf(\"%d\", x);\n}\n")
sim_seed("assembler", 2, b"    .global Reset_Handler\nReset_Handler:\n    bl main\n    b .\n")
sim_seed("project_requests", 3, bytes([1]) + request(0x100F) + request(0x1002, u32(0, 0) + b"New\0")
         + request(0x100D, u32(6, 1, 0, 0, 0) + b"\0Target 1\0" + bytes(16)) + request(0x1006))
sim_seed("debug_requests", 3, bytes([2]) + request(DBG_CALC_EXPRESSION, bytes(12) + sstr(b"n * 2 + 1e300"))
         + request(DBG_CREATE_BP, u32(1, 1, 0, 5, 1) + b"main\0\0") + request(0x2002) + request(0x2003)
         + request(DBG_MEM_READ, struct.pack("<QI", 0x20000000, 16) + bytes(12)) + request(0x2007))
