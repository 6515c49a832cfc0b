// The summary part of message entries: one formatter per record kind and one
// table that picks the formatter by direction and code. Records come from
// the peer, so every read goes through a bounded DataView and every text
// read from them is copied, never used as a format.
#include <algorithm>
#include <bit>

#include "client/log_format.h"
#include "protocol/names.h"

namespace rako::logfmt {
namespace {

using wire::DataView;
using Formatter = void (*)(EntryText&, DataView record);

int as_int(uint32_t word) { return int(int32_t(word)); }
int bit(uint32_t word, int n) { return int(word >> n & 1); }

void put_hex_bytes(EntryText& out, DataView bytes, uint32_t count) {
    count = std::min(count, bytes.Size());
    for (uint32_t i = 0; i < count; ++i) out.HexByte(bytes.Data()[i]);
}

// ---- summaries without a record -----------------------------------------

void no_summary(EntryText&, DataView) {}
void ok(EntryText& out, DataView) { out.Put("[OK]"); }
void unknown(EntryText& out, DataView) { out.Put("[???]"); }

// The agent's payload has no layout the library knows, so it is shown as
// text after "[???]": printable bytes as they are, every other byte as '.',
// at most kVantorShownBytes of them.
constexpr uint32_t kVantorShownBytes = 256;
void vantor(EntryText& out, DataView data) {
    unknown(out, data);
    const uint32_t shown = std::min(data.Size(), kVantorShownBytes);
    if (shown) out.Put(' ');
    for (uint32_t i = 0; i < shown; ++i) {
        const unsigned char c = data.Data()[i];
        out.Put(c >= 0x20 && c < 0x7F ? char(c) : '.');
    }
}

// Takes the whole data section: status word and detail text sit at fixed
// data offsets.
void status(EntryText& out, DataView data) {
    out.Put('[');
    out.Put(names::remote_status_name_padded(data.U32(4)));
    if (uint32_t detail = data.U32(wire::kDetailLengthOffset)) {
        out.Put('(');
        out.Put(data.Text(wire::kDetailTextOffset, detail));
        out.Put(')');
    }
    out.Put(']');
}

void value(EntryText& out, DataView r) { out.Format("[(nVal) %d]", as_int(r.U32(0))); }
void run_state(EntryText& out, DataView r) { out.Format("[(nVal) %s]", r.U32(0) ? "Running" : "Stopped"); }

// ---- one formatter per record -------------------------------------------

void prjdata(EntryText& out, DataView r) {
    out.Format("[(PRJDATA) Code:%X ", r.U32(4));
    uint32_t len = r.U32(0);
    if (len >= 2) {
        // nLen bytes of NUL-terminated names; stop at nLen - 1 or the data's end.
        DataView names_area = r.From(8);
        for (uint32_t used = 0; used < len - 1 && used < names_area.Size();) {
            std::string_view name = names_area.Text(used, len - used);
            out.Put(name);
            out.Put(' ');
            used += uint32_t(name.size()) + 1;
        }
    }
    out.Put(']');
}

void trnopt(EntryText& out, DataView r) {
    struct Part {
        uint32_t offset_word;
        const char* label;
    };
    static constexpr Part kParts[] = {{4, " Target:"}, {8, " Group:"}, {12, " File:"}, {16, " Item:"}};
    out.Put("[(TRNOPT) Opt:");
    out.Put(names::option_name(r.U32(0)));
    DataView strings = r.From(20);
    for (const Part& part : kParts) {
        if (uint32_t at = r.U32(part.offset_word)) {
            out.Put(part.label);
            out.Put(strings.Text(at));
        }
    }
    out.Put(']');
}

void sstr(EntryText& out, DataView r) {
    out.Put("[(SSTR)");
    if (int32_t len = int32_t(r.U32(0)); len > 0) {
        out.Put(' ');
        out.Put(r.Text(4, uint32_t(len)));
    }
    out.Put(']');
}

void tval(EntryText& out, DataView r) {
    uint32_t type = r.U32(0);
    uint32_t low = r.U32(4);
    out.Put("[(TVAL) ");
    out.Put(names::value_type_name(type));
    out.Put(' ');
    if (type >= VTT_char && type <= VTT_ulong) {
        out.Format("0x%08X (%d)", low, as_int(low));
    } else if (type == VTT_float) {
        out.Format("%f", double(std::bit_cast<float>(low)));
    } else if (type == VTT_double) {
        out.Format("%lf", std::bit_cast<double>(r.U64(4)));
    } else if (type == VTT_string || type > VTT_uint64) {
        out.Put("???");
    } else if (type == VTT_int64 || type == VTT_uint64) {
        out.Format("0x%08X%08X", r.U32(8), low);
    } else {
        out.Format("0x%08X", low);
    }
    out.Put(']');
}

void vset(EntryText& out, DataView r) {
    out.Put("[(VSET) ");
    tval(out, r);
    sstr(out, r.From(12));
    out.Put(']');
}

void amem(EntryText& out, DataView r, bool with_data) {
    uint32_t len = r.U32(8);
    out.Format("[(AMEM) Addr:0x%08X, Len:%d ", r.U32(0), as_int(len));
    if (r.U32(20) != 0) {
        out.Format("Err:0x%08X", r.U32(12));
    } else if (with_data) {
        out.Put("Data: ");
        put_hex_bytes(out, r.From(24), len);
    }
    out.Put(']');
}
void amem_with_data(EntryText& out, DataView r) { amem(out, r, true); }
void amem_without_data(EntryText& out, DataView r) { amem(out, r, false); }

void serio(EntryText& out, DataView r, bool with_data) {
    uint32_t channel = r.Has(0, 2) ? uint32_t(r.Data()[0] | r.Data()[1] << 8) : 0;
    uint32_t count = r.U32(4);
    out.Format("[(SERIO) Channel:%d Count:%d", int(channel), as_int(count));
    if (with_data && count > 0) {
        DataView bytes = r.From(8);
        out.Put(" Data: ");
        put_hex_bytes(out, bytes, count);
        out.Put(" String:\"");
        out.Put(bytes.Text(0, count));
        out.Put('"');
    }
    out.Put(']');
}
void serio_with_data(EntryText& out, DataView r) { serio(out, r, true); }
void serio_without_data(EntryText& out, DataView r) { serio(out, r, false); }

void bkparm(EntryText& out, DataView r) {
    out.Format("[(BKPARM) Type:%s Access Size:%d Count:%d", names::breakpoint_type_name(r.U32(0)), as_int(r.U32(8)),
               as_int(r.U32(4)));
    uint32_t expr_len = r.U32(12);
    uint32_t cmd_len = r.U32(16);
    DataView text = r.From(20);
    if (expr_len > 1) {
        out.Put(" Expr:");
        out.Put(text.Text(0, expr_len));
    }
    if (cmd_len > 1) {
        out.Put(" Cmd:");
        out.Put(text.Text(expr_len, cmd_len));
    }
    out.Put(']');
}

void bkrsp(EntryText& out, DataView r) {
    out.Format("[(BKRSP) Type:%s %sabled Addr:0x%08X Count:%d nTickMark:0x%08X", names::breakpoint_type_name(r.U32(0)),
               r.U32(8) ? "En" : "Dis", r.U32(16), as_int(r.U32(4)), r.U32(12));
    if (uint32_t expr_len = r.U32(24); expr_len > 1) {
        out.Put(" Expr:");
        out.Put(r.Text(28, expr_len));
    }
    out.Put(']');
}

void bkchg(EntryText& out, DataView r) {
    out.Format("[(BKCHG) Tick:0x%08X Change:%s]", r.U32(4), names::change_name(r.U32(0)));
}

void dbgtgtopt(EntryText& out, DataView r) {
    bool simulator = r.Has(0, 1) && (r.Data()[0] & 1);
    out.Format("[(DBGTGTOPT) target:%s]", simulator ? "Simulator" : "Hardware");
}

void stackenum(EntryText& out, DataView r) {
    out.Format("[(STACKENUM) nItem:%d nAdr:0x%08X nRetAdr:0x%08X]", as_int(r.U32(0)), r.U32(4), r.U32(12));
}

void adrmtfl(EntryText& out, DataView r) { out.Format("[(ADRMTFL) bFull:%d nAdr:0x%08X]", bit(r.U32(0), 0), r.U32(4)); }

void aflmap(EntryText& out, DataView r) {
    out.Format("[(AFLMAP) nLine:%d nAdr:0x%08X", as_int(r.U32(0)), r.U32(4));
    DataView text = r.From(40);
    if (uint32_t file = r.U32(12)) {
        out.Put(" File:");
        out.Put(text.Text(file));
    }
    if (uint32_t func = r.U32(16)) {
        out.Put(" Func:");
        out.Put(text.Text(func));
    }
    out.Put(']');
}

void showsync(EntryText& out, DataView r) {
    uint32_t flags = r.U32(8);
    out.Format("[(iSHOWSYNC) nAdr:0x%08X bAsm:%d bHll:%d bAsmRes:%d bHllRes:%d ]", r.U32(0), bit(flags, 0),
               bit(flags, 1), bit(flags, 2), bit(flags, 3));
}

void avtr(EntryText& out, DataView r) {
    uint32_t bits = r.U32(0);
    out.Format("[(AVTR) bValue:%d vtrType:%s vtrFrq:%d vtrClock:%d vtrNo:%d value:", bit(bits, 0),
               names::value_type_name(bits >> 1 & 0xFF), bit(bits, 9), bit(bits, 10), int(bits >> 11 & 0xFFFF));
    tval(out, r.From(32));
    out.Put(" szName:");
    out.Put(r.Text(44));
    out.Put(']');
}

void vtrenum(EntryText& out, DataView r) { out.Format("[(iVTRENUM) bValue:%d]", bit(r.U32(0), 0)); }

void bpreason(EntryText& out, DataView r) {
    out.Format("[(BPREASON) eReason:%s nPC:0x%08X nAdr:0x%08X nBpNum:%d nTickMark:0x%08X]",
               names::stop_reason_name(r.U32(12)), r.U32(16), r.U32(24), as_int(r.U32(32)), r.U32(36));
}

// ---- which summary a message gets ---------------------------------------

// Sent: keyed by message code. Received: direct notifications, by message
// code. Response / Report: CMD_RESPONSE / ASYNC_MSG by their command word.
enum class Flow : uint8_t { Sent, Received, Response, Report };

struct Rule {
    Flow flow;
    uint32_t first;
    uint32_t last;
    uint32_t record_offset;  // where the formatter's record starts in the data
    Formatter format;
};

constexpr uint32_t kAtStart = 0;
constexpr uint32_t kBehindPrefix = wire::kPrefixSize;

constexpr Rule one(Flow flow, uint32_t code, uint32_t offset, Formatter format) {
    return {flow, code, code, offset, format};
}
constexpr Rule span(Flow flow, uint32_t first, uint32_t last, uint32_t offset, Formatter format) {
    return {flow, first, last, offset, format};
}

// Short names keep the table one rule per line.
constexpr Flow kS = Flow::Sent, kN = Flow::Received, kR = Flow::Response, kA = Flow::Report;

constexpr Rule kRules[] = {
    span(kS, GEN_GET_VERSION, GEN_EXIT, kAtStart, no_summary),
    one(kS, GEN_CPLX_COMPLETE, kAtStart, no_summary),
    one(kS, PRJ_LOAD, kAtStart, prjdata),
    one(kS, PRJ_CLOSE, kAtStart, no_summary),
    span(kS, PRJ_ADD_GROUP, PRJ_DEL_FILE, kAtStart, prjdata),
    span(kS, PRJ_BUILD, PRJ_GET_DEBUG_TARGET, kAtStart, no_summary),
    one(kS, PRJ_SET_DEBUG_TARGET, kAtStart, dbgtgtopt),
    span(kS, PRJ_GET_OPTITEM, PRJ_SET_OPTITEM, kAtStart, trnopt),
    one(kS, PRJ_ENUM_GROUPS, kAtStart, no_summary),
    one(kS, PRJ_ENUM_FILES, kAtStart, sstr),
    one(kS, PRJ_ACTIVE_FILES, kAtStart, no_summary),
    span(kS, DBG_ENTER, DBG_STEP_OUT, kAtStart, no_summary),
    one(kS, DBG_CALC_EXPRESSION, kAtStart, vset),
    one(kS, DBG_MEM_READ, kAtStart, amem_without_data),
    one(kS, DBG_MEM_WRITE, kAtStart, amem_with_data),
    span(kS, DBG_VTR_GET, DBG_VTR_SET, kAtStart, vset),
    one(kS, DBG_SERIAL_GET, kAtStart, serio_without_data),
    one(kS, DBG_SERIAL_PUT, kAtStart, serio_with_data),
    one(kS, DBG_CREATE_BP, kAtStart, bkparm),
    one(kS, DBG_ENUMERATE_BP, kAtStart, no_summary),
    one(kS, DBG_CHANGE_BP, kAtStart, bkchg),
    one(kS, DBG_ADR_TOFILELINE, kAtStart, adrmtfl),
    one(kS, DBG_ENUM_STACK, kAtStart, no_summary),
    one(kS, DBG_ENUM_VTR, kAtStart, vtrenum),
    one(kS, DBG_ADR_SHOWCODE, kAtStart, showsync),

    one(kN, DBG_CHANGE_BP, kBehindPrefix, bkrsp),
    span(kN, PRJ_BUILD_COMPLETE, PRJ_BUILD_OUTPUT, kAtStart, prjdata),
    one(kN, DBG_CALLBACK, kAtStart, ok),
    one(kN, DBG_BP_ENUM_START, kAtStart, ok),
    one(kN, DBG_BP_ENUMERATED, kBehindPrefix, bkrsp),
    one(kN, DBG_BP_ENUM_END, kAtStart, ok),
    one(kN, PRJ_ENUM_GROUPS_START, kAtStart, ok),
    one(kN, PRJ_ENUM_GROUPS_ENU, kBehindPrefix, sstr),
    one(kN, PRJ_ENUM_GROUPS_END, kAtStart, ok),
    one(kN, PRJ_ENUM_FILES_START, kAtStart, ok),
    one(kN, PRJ_ENUM_FILES_ENU, kBehindPrefix, sstr),
    one(kN, PRJ_ENUM_FILES_END, kAtStart, ok),
    one(kN, DBG_ENUM_SYMTP_START, kAtStart, ok),
    one(kN, DBG_ENUM_SYMTP_END, kAtStart, ok),
    one(kN, DBG_ENUM_STACK_START, kAtStart, ok),
    one(kN, DBG_ENUM_STACK_ENU, kBehindPrefix, stackenum),
    one(kN, DBG_ENUM_STACK_END, kAtStart, ok),
    one(kN, DBG_ENUM_VTR_START, kAtStart, ok),
    one(kN, DBG_ENUM_VTR_ENU, kBehindPrefix, avtr),
    one(kN, DBG_ENUM_VTR_END, kAtStart, ok),

    one(kR, GEN_GET_VERSION, kBehindPrefix, value),
    span(kR, GEN_UI_UNLOCK, GEN_EXIT, kBehindPrefix, ok),
    one(kR, GEN_CPLX_COMPLETE, kBehindPrefix, ok),
    span(kR, PRJ_LOAD, PRJ_FLASH_DOWNLOAD, kBehindPrefix, ok),
    one(kR, PRJ_GET_DEBUG_TARGET, kBehindPrefix, dbgtgtopt),
    one(kR, PRJ_SET_DEBUG_TARGET, kBehindPrefix, ok),
    one(kR, PRJ_GET_OPTITEM, kBehindPrefix, trnopt),
    span(kR, PRJ_SET_OPTITEM, PRJ_ENUM_FILES, kBehindPrefix, ok),
    one(kR, PRJ_ACTIVE_FILES, kBehindPrefix, value),
    span(kR, DBG_ENTER, DBG_STOP_EXECUTION, kBehindPrefix, ok),
    one(kR, DBG_STATUS, kBehindPrefix, run_state),
    span(kR, DBG_RESET, DBG_STEP_OUT, kBehindPrefix, ok),
    one(kR, DBG_CALC_EXPRESSION, kBehindPrefix, vset),
    one(kR, DBG_MEM_READ, kBehindPrefix, amem_with_data),
    one(kR, DBG_MEM_WRITE, kBehindPrefix, amem_without_data),
    one(kR, DBG_VTR_GET, kBehindPrefix, vset),
    one(kR, DBG_VTR_SET, kBehindPrefix, ok),
    one(kR, DBG_SERIAL_GET, kBehindPrefix, serio_with_data),
    one(kR, DBG_SERIAL_PUT, kBehindPrefix, serio_without_data),
    span(kR, DBG_CREATE_BP, DBG_CHANGE_BP, kBehindPrefix, ok),
    one(kR, DBG_ADR_TOFILELINE, kBehindPrefix, aflmap),
    span(kR, DBG_ENUM_STACK, DBG_ENUM_VTR, kBehindPrefix, ok),
    one(kR, DBG_ADR_SHOWCODE, kBehindPrefix, ok),

    // Load and progress reports show their status even when it is 0.
    one(kA, PRJ_LOAD, kAtStart, status),
    span(kA, PRJ_PBAR_INIT, PRJ_PBAR_TEXT, kAtStart, status),
    one(kA, PRJ_FLASH_DOWNLOAD, kBehindPrefix, ok),
    span(kA, DBG_ENTER, DBG_START_EXECUTION, kBehindPrefix, ok),
    one(kA, DBG_STOP_EXECUTION, kBehindPrefix, bpreason),
    one(kA, DBG_RESET, kBehindPrefix, ok),
};

}  // namespace

void put_summary(EntryText& out, LogDirection direction, uint32_t code, DataView data) {
    if (direction == LogDirection::Vantor) return vantor(out, data);
    Flow flow = Flow::Sent;
    uint32_t key = code;
    if (direction != LogDirection::Sent) {
        flow = code == CMD_RESPONSE ? Flow::Response : code == ASYNC_MSG ? Flow::Report : Flow::Received;
        if (flow != Flow::Received) {
            // A failed response or report shows its status whatever it answers.
            if (data.U32(4) != 0) return status(out, data);
            key = data.U32(0);
        }
    }
    for (const Rule& rule : kRules)
        if (rule.flow == flow && key >= rule.first && key <= rule.last)
            return rule.format(out, data.From(rule.record_offset));
    unknown(out, data);
}

}  // namespace rako::logfmt
