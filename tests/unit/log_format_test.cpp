#include "client/log_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "protocol/names.h"

namespace rako::logfmt {
namespace {

using namespace std::string_view_literals;

// Little-endian record bytes, written field by field.
class Bytes {
  public:
    Bytes& U16(uint16_t v) { return Raw(&v, 2); }
    Bytes& U32(uint32_t v) { return Raw(&v, 4); }
    Bytes& U64(uint64_t v) { return Raw(&v, 8); }
    Bytes& F32(float v) { return Raw(&v, 4); }
    Bytes& F64(double v) { return Raw(&v, 8); }
    // Characters exactly as given; write "\0" where a NUL belongs.
    Bytes& Chars(std::string_view s) { return Raw(s.data(), s.size()); }
    Bytes& Zeros(size_t n) {
        bytes_.insert(bytes_.end(), n, 0);
        return *this;
    }
    const std::vector<unsigned char>& GetBytes() const { return bytes_; }

  private:
    Bytes& Raw(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
        return *this;
    }
    std::vector<unsigned char> bytes_;
};

// Item prefix of responses, reports and enumeration items.
Bytes prefix(uint32_t command, uint32_t status = 0) { return std::move(Bytes().U32(command).U32(status)); }

std::unique_ptr<DRWIRE_MSG> message(uint32_t code, const Bytes& data) {
    auto msg = std::make_unique<DRWIRE_MSG>();
    wire::build(*msg, code, uint32_t(data.GetBytes().size()), data.GetBytes().data());
    return msg;
}

// Composes at time 0, so the result begins with a newline and 00:00:00.00. The string is built
// from the returned count and not up to a NUL, so a wrong count or a stray NUL in the text shows
// up as a mismatch.
std::string entry(LogDirection d, uint32_t code, const Bytes& data) {
    std::vector<char> buffer(kEntryBufferSize);
    size_t n = compose_message(buffer.data(), buffer.size(), 0, d, *message(code, data));
    return std::string(buffer.data(), n);
}

// The summary of data held in a heap block of exactly its size, so that a
// read past the data is a sanitizer error.
std::string summary_of_exact(LogDirection d, uint32_t code, const std::vector<unsigned char>& data) {
    auto exact = std::make_unique<unsigned char[]>(data.size());
    if (!data.empty()) std::memcpy(exact.get(), data.data(), data.size());
    static std::vector<char> buffer(kEntryBufferSize);
    EntryText out(buffer.data(), buffer.size());
    put_summary(out, d, code, wire::DataView(exact.get(), uint32_t(data.size())));
    return std::string(out.Text());
}

constexpr auto kS = LogDirection::Sent;
constexpr auto kR = LogDirection::Response;
constexpr auto kN = LogDirection::Notification;
constexpr auto kV = LogDirection::Vantor;

// One message and the entry it must produce. For CMD_RESPONSE and ASYNC_MSG the name shown is not
// that of the header code: it comes from the command in the first data word, which is why those
// rows start with prefix().
struct Golden {
    const char* what;
    LogDirection direction;
    uint32_t code;
    Bytes data;
    const char* expected;  // the entry after "\n00:00:00.00 "
};

TEST(LogFormat, GoldenMessageEntries) {
    const Golden cases[] = {
        {"command without summary", kS, GEN_UI_LOCK, {}, "[-->] [GEN_UI_LOCK          ] "},
        {"command without a table row", kS, GEN_GET_EXTVERSION, {}, "[-->] [GEN_GET_EXTVERSION   ] [???]"},
        {"unknown command 0x201B", kS, 0x201B, {}, "[-->] [UNKNOWN_COMMAND ???  ] [???]"},
        {"unknown notification 0x5003", kN, 0x5003, Bytes().U32(1), "[<==] [UNKNOWN_COMMAND ???  ] [???]"},
        {"plain success", kR, CMD_RESPONSE, prefix(GEN_UI_LOCK), "[<--] [GEN_UI_LOCK          ] [OK]"},
        {"response to an unknown command", kR, CMD_RESPONSE, prefix(0x201B), "[<--] [UNKNOWN_COMMAND ???  ] [???]"},
        {"status with detail", kR, CMD_RESPONSE, prefix(GEN_UI_LOCK, 13).Zeros(8).U32(1).Chars("x"sv),
         "[<--] [GEN_UI_LOCK          ] [DR_STATUS_PARSE_ERROR     (x)]"},
        {"status without detail", kR, CMD_RESPONSE, prefix(PRJ_CLOSE, 2).Zeros(8).U32(0).Chars("junk"sv),
         "[<--] [PRJ_CLOSE            ] [DR_STATUS_NO_PROJECT      ]"},
        {"detail ends at its NUL", kR, CMD_RESPONSE, prefix(PRJ_CLOSE, 1).Zeros(8).U32(10).Chars("ab\0cd"sv),
         "[<--] [PRJ_CLOSE            ] [DR_STATUS_FAILED          (ab)]"},
        {"version", kR, CMD_RESPONSE, prefix(GEN_GET_VERSION).U32(207), "[<--] [GEN_GET_VERSION      ] [(nVal) 207]"},
        {"running", kR, CMD_RESPONSE, prefix(DBG_STATUS).U32(1), "[<--] [DBG_STATUS           ] [(nVal) Running]"},
        {"stopped", kR, CMD_RESPONSE, prefix(DBG_STATUS).U32(0), "[<--] [DBG_STATUS           ] [(nVal) Stopped]"},
        {"double from bytes 4 to 11", kR, CMD_RESPONSE,
         prefix(DBG_CALC_EXPRESSION).U32(VTT_double).F64(1.5).U32(3).Chars("a+b\0"sv),
         "[<--] [DBG_CALC_EXPRESSION  ] [(VSET) [(TVAL) VTT_double 1.500000][(SSTR) a+b]]"},
        {"int value", kS, DBG_VTR_SET, Bytes().U32(VTT_int).U32(0xFFFFFFFF).U32(0).U32(2).Chars("R0\0"sv),
         "[-->] [DBG_VTR_SET          ] [(VSET) [(TVAL) VTT_int 0xFFFFFFFF (-1)][(SSTR) R0]]"},
        {"float value", kS, DBG_VTR_SET, Bytes().U32(VTT_float).F32(2.5f).U32(0).U32(0),
         "[-->] [DBG_VTR_SET          ] [(VSET) [(TVAL) VTT_float 2.500000][(SSTR)]]"},
        {"64-bit value", kS, DBG_VTR_SET, Bytes().U32(VTT_uint64).U64(0x0000000100000002).U32(-1),
         "[-->] [DBG_VTR_SET          ] [(VSET) [(TVAL) VTT_uint64 0x0000000100000002][(SSTR)]]"},
        {"pointer value", kS, DBG_VTR_GET, Bytes().U32(VTT_ptr).U64(0x1234).U32(1).Chars("p\0"sv),
         "[-->] [DBG_VTR_GET          ] [(VSET) [(TVAL) VTT_ptr 0x00001234][(SSTR) p]]"},
        {"string value", kS, DBG_VTR_GET, Bytes().U32(VTT_string).U64(7).U32(0),
         "[-->] [DBG_VTR_GET          ] [(VSET) [(TVAL) VTT_string ???][(SSTR)]]"},
        {"unnamed value type", kS, DBG_VTR_GET, Bytes().U32(21).U64(7).U32(0),
         "[-->] [DBG_VTR_GET          ] [(VSET) [(TVAL) VTT_??? ???][(SSTR)]]"},
        {"project path", kS, PRJ_LOAD, Bytes().U32(8).U32(0).Chars("a.uvprj\0"sv),
         "[-->] [PRJ_LOAD             ] [(PRJDATA) Code:0 a.uvprj ]"},
        {"group and file", kS, PRJ_ADD_FILE, Bytes().U32(9).U32(0).Chars("grp\0f.c\0\0"sv),
         "[-->] [PRJ_ADD_FILE         ] [(PRJDATA) Code:0 grp f.c ]"},
        {"names not listed for nLen 0", kS, PRJ_DEL_GROUP, Bytes().U32(0).U32(0).Chars("grp\0"sv),
         "[-->] [PRJ_DEL_GROUP        ] [(PRJDATA) Code:0 ]"},
        {"build complete", kN, PRJ_BUILD_COMPLETE, Bytes().U32(0).U32(BUILD_COMPLETE_ERRORS),
         "[<==] [PRJ_BUILD_COMPLETE   ] [(PRJDATA) Code:3 ]"},
        {"build output without NUL", kN, PRJ_BUILD_OUTPUT, Bytes().U32(5).U32(0x1A).Chars("hello"sv),
         "[<==] [PRJ_BUILD_OUTPUT     ] [(PRJDATA) Code:1A hello ]"},
        {"simulator target", kS, PRJ_SET_DEBUG_TARGET, Bytes().U32(1).Zeros(40),
         "[-->] [PRJ_SET_DEBUG_TARGET ] [(DBGTGTOPT) target:Simulator]"},
        {"hardware target", kR, CMD_RESPONSE, prefix(PRJ_GET_DEBUG_TARGET).U32(0).Zeros(40),
         "[<--] [PRJ_GET_DEBUG_TARGET ] [(DBGTGTOPT) target:Hardware]"},
        {"option with absent offsets", kS, PRJ_SET_OPTITEM,
         Bytes().U32(OPT_AUNDEF).U32(1).U32(0).U32(0).U32(5).Chars("\0tgt\0-DX\0"sv),
         "[-->] [PRJ_SET_OPTITEM      ] [(TRNOPT) Opt:/OPT_AUNDEF/ Target:tgt Item:-DX]"},
        {"option with every string", kR, CMD_RESPONSE,
         prefix(PRJ_GET_OPTITEM).U32(OPT_CDEF).U32(1).U32(3).U32(5).U32(7).Chars("\0t\0g\0f\0i\0"sv),
         "[<--] [PRJ_GET_OPTITEM      ] [(TRNOPT) Opt:OPT_CDEF Target:t Group:g File:f Item:i]"},
        {"group name", kS, PRJ_ENUM_FILES, Bytes().U32(3).Chars("grp\0"sv),
         "[-->] [PRJ_ENUM_FILES       ] [(SSTR) grp]"},
        {"negative length is empty", kS, PRJ_ENUM_FILES, Bytes().U32(-1).Chars("grp\0"sv),
         "[-->] [PRJ_ENUM_FILES       ] [(SSTR)]"},
        {"enumerated group", kN, PRJ_ENUM_GROUPS_ENU, prefix(PRJ_ENUM_GROUPS).U32(6).Chars("Source\0"sv),
         "[<==] [PRJ_ENUM_GROUPS_ENU  ] [(SSTR) Source]"},
        {"memory read sent without data", kS, DBG_MEM_READ, Bytes().U64(0x1000).U32(4).U64(0).U32(0),
         "[-->] [DBG_MEM_READ         ] [(AMEM) Addr:0x00001000, Len:4 ]"},
        {"memory read answered with data", kR, CMD_RESPONSE,
         prefix(DBG_MEM_READ).U64(0x1000).U32(4).U64(0).U32(0).Chars("\xDE\xAD\xBE\xEF"sv),
         "[<--] [DBG_MEM_READ         ] [(AMEM) Addr:0x00001000, Len:4 Data: DE AD BE EF ]"},
        {"memory read failed", kR, CMD_RESPONSE, prefix(DBG_MEM_READ).U64(0x1000).U32(4).U64(0x1002).U32(1),
         "[<--] [DBG_MEM_READ         ] [(AMEM) Addr:0x00001000, Len:4 Err:0x00001002]"},
        {"memory write sent with data", kS, DBG_MEM_WRITE, Bytes().U64(0x20).U32(2).U64(0).U32(0).Chars("\x01\x02"sv),
         "[-->] [DBG_MEM_WRITE        ] [(AMEM) Addr:0x00000020, Len:2 Data: 01 02 ]"},
        {"memory write answered without data", kR, CMD_RESPONSE,
         prefix(DBG_MEM_WRITE).U64(0x20).U32(2).U64(0).U32(0).Chars("\x01\x02"sv),
         "[<--] [DBG_MEM_WRITE        ] [(AMEM) Addr:0x00000020, Len:2 ]"},
        {"serial put with a string", kS, DBG_SERIAL_PUT, Bytes().U16(2).U16(0).U32(3).Chars("abc"sv),
         "[-->] [DBG_SERIAL_PUT       ] [(SERIO) Channel:2 Count:3 Data: 61 62 63  String:\"abc\"]"},
        {"serial get sent without data", kS, DBG_SERIAL_GET, Bytes().U16(2).U16(0).U32(16),
         "[-->] [DBG_SERIAL_GET       ] [(SERIO) Channel:2 Count:16]"},
        {"serial string ends at NUL", kR, CMD_RESPONSE, prefix(DBG_SERIAL_GET).U16(1).U16(0).U32(4).Chars("hi\0x"sv),
         "[<--] [DBG_SERIAL_GET       ] [(SERIO) Channel:1 Count:4 Data: 68 69 00 78  String:\"hi\"]"},
        {"serial get answered empty", kR, CMD_RESPONSE, prefix(DBG_SERIAL_GET).U16(1).U16(0).U32(0),
         "[<--] [DBG_SERIAL_GET       ] [(SERIO) Channel:1 Count:0]"},
        {"breakpoint without command", kS, DBG_CREATE_BP,
         Bytes().U32(BRKTYPE_EXEC).U32(1).U32(0).U32(5).U32(1).Chars("main\0\0"sv),
         "[-->] [DBG_CREATE_BP        ] [(BKPARM) Type:Exec Access Size:0 Count:1 Expr:main]"},
        {"breakpoint with command", kS, DBG_CREATE_BP,
         Bytes().U32(BRKTYPE_READ).U32(3).U32(4).U32(4).U32(5).Chars("x>1\0go()\0"sv),
         "[-->] [DBG_CREATE_BP        ] [(BKPARM) Type:Read Access Size:4 Count:3 Expr:x>1 Cmd:go()]"},
        {"breakpoint change", kS, DBG_CHANGE_BP, Bytes().U32(CHG_KILLBP).U32(0x77).Zeros(32),
         "[-->] [DBG_CHANGE_BP        ] [(BKCHG) Tick:0x00000077 Change:KILL]"},
        {"breakpoint changed", kN, DBG_CHANGE_BP,
         prefix(DBG_CHANGE_BP).U32(BRKTYPE_EXEC).U32(1).U32(1).U32(0x77).U64(0x400010).U32(5).Chars("main\0"sv),
         "[<==] [DBG_CHANGE_BP        ] [(BKRSP) Type:Exec Enabled Addr:0x00400010 Count:1 nTickMark:0x00000077 "
         "Expr:main]"},
        {"breakpoint enumerated", kN, DBG_BP_ENUMERATED,
         prefix(DBG_ENUMERATE_BP).U32(6).U32(2).U32(0).U32(9).U64(0x10).U32(1).Chars("\0"sv),
         "[<==] [DBG_BP_ENUMERATED    ] [(BKRSP) Type:??? Disabled Addr:0x00000010 Count:2 nTickMark:0x00000009]"},
        {"stack entry", kN, DBG_ENUM_STACK_ENU, prefix(DBG_ENUM_STACK).U32(3).U64(0x1234).U64(0x5678).Zeros(28),
         "[<==] [DBG_ENUM_STACK_ENU   ] [(STACKENUM) nItem:3 nAdr:0x00001234 nRetAdr:0x00005678]"},
        {"address to line request", kS, DBG_ADR_TOFILELINE, Bytes().U32(1).U64(0x100).Zeros(28),
         "[-->] [DBG_ADR_TOFILELINE   ] [(ADRMTFL) bFull:1 nAdr:0x00000100]"},
        {"address to line answer", kR, CMD_RESPONSE,
         prefix(DBG_ADR_TOFILELINE).U32(42).U64(0x100).U32(1).U32(8).Zeros(20).Chars("\0main.c\0main\0"sv),
         "[<--] [DBG_ADR_TOFILELINE   ] [(AFLMAP) nLine:42 nAdr:0x00000100 File:main.c Func:main]"},
        {"show code", kS, DBG_ADR_SHOWCODE, Bytes().U64(0x200).U32(3).Zeros(28),
         "[-->] [DBG_ADR_SHOWCODE     ] [(iSHOWSYNC) nAdr:0x00000200 bAsm:1 bHll:1 bAsmRes:0 bHllRes:0 ]"},
        {"register enumeration request", kS, DBG_ENUM_VTR, Bytes().U32(1).Zeros(28),
         "[-->] [DBG_ENUM_VTR         ] [(iVTRENUM) bValue:1]"},
        {"register", kN, DBG_ENUM_VTR_ENU,
         prefix(DBG_ENUM_VTR)
             .U32(1 | VTT_uchar << 1 | 1 << 9 | 5 << 11)
             .Zeros(28)
             .U32(VTT_uchar)
             .U64(0x41)
             .Chars("PORT0\0"sv),
         "[<==] [DBG_ENUM_VTR_ENU     ] [(AVTR) bValue:1 vtrType:VTT_uchar vtrFrq:1 vtrClock:0 vtrNo:5 "
         "value:[(TVAL) VTT_uchar 0x00000041 (65)] szName:PORT0]"},
        {"stop reason 0x0C", kN, ASYNC_MSG,
         prefix(DBG_STOP_EXECUTION).Zeros(12).U32(0x0C).U64(0x1000).U64(0x2000).U32(2).U32(0x77),
         "[<==] [DBG_STOP_EXECUTION   ] [(BPREASON) eReason:HIT_WRITE nPC:0x00001000 nAdr:0x00002000 nBpNum:2 "
         "nTickMark:0x00000077]"},
        {"stop reason 0x003", kN, ASYNC_MSG, prefix(DBG_STOP_EXECUTION).Zeros(12).U32(0x003).Zeros(24),
         "[<==] [DBG_STOP_EXECUTION   ] [(BPREASON) eReason:EXEC nPC:0x00000000 nAdr:0x00000000 nBpNum:0 "
         "nTickMark:0x00000000]"},
        {"stop reason 0x800", kN, ASYNC_MSG, prefix(DBG_STOP_EXECUTION).Zeros(12).U32(0x800).Zeros(24),
         "[<==] [DBG_STOP_EXECUTION   ] [(BPREASON) eReason:STOPREASON_??? nPC:0x00000000 nAdr:0x00000000 "
         "nBpNum:0 nTickMark:0x00000000]"},
        {"progress text shows status 0", kN, ASYNC_MSG, prefix(PRJ_PBAR_TEXT).Zeros(8).U32(4).Chars("Load"sv),
         "[<==] [PRJ_PBAR_TEXT        ] [OK                        (Load)]"},
        {"completed report", kN, ASYNC_MSG, prefix(DBG_ENTER), "[<==] [DBG_ENTER            ] [OK]"},
        {"failed report", kN, ASYNC_MSG, prefix(DBG_ENTER, 6).Zeros(12),
         "[<==] [DBG_ENTER            ] [DR_STATUS_NOT_DEBUGGING   ]"},
        {"report of another kind", kN, ASYNC_MSG, prefix(DBG_VERIFY_CODE), "[<==] [DBG_VERIFY_CODE      ] [???]"},
        {"enumeration start", kN, PRJ_ENUM_GROUPS_START, prefix(PRJ_ENUM_GROUPS), "[<==] [PRJ_ENUM_GROUPS_START] [OK]"},
        {"debug callback", kN, DBG_CALLBACK, {}, "[<==] [DBG_CALLBACK         ] [OK]"},
        {"direct progress notification", kN, PRJ_PBAR_INIT, {}, "[<==] [PRJ_PBAR_INIT        ] [???]"},
        {"target-agent message", kV, VNT_MESSAGE, Bytes().U32(1).U32(5).Chars("hello\0"sv),
         "[VNT] [VNT_MESSAGE          ] [???] ........hello."},
        {"target-agent message, control bytes", kV, VNT_MESSAGE, Bytes().Chars("a\tb\x7f\xe9\0"sv),
         "[VNT] [VNT_MESSAGE          ] [???] a.b..."},
        {"target-agent message without data", kV, VNT_MESSAGE, {}, "[VNT] [VNT_MESSAGE          ] [???]"},
    };
    for (const Golden& c : cases)
        EXPECT_EQ(entry(c.direction, c.code, c.data), std::string("\n00:00:00.00 ") + c.expected) << c.what;
}

// However long the agent's message, its entry shows a bounded part of it,
// read from exactly the bytes the message holds.
TEST(LogFormat, VantorPayloadIsCutToABoundedLength) {
    const std::vector<unsigned char> payload(5000, 'x');
    EXPECT_EQ(summary_of_exact(kV, VNT_MESSAGE, payload), "[???] " + std::string(256, 'x'));
    EXPECT_EQ(summary_of_exact(kV, VNT_MESSAGE, {'o', 'k'}), "[???] ok");
}

TEST(LogFormat, NameAndSummarySitAtFixedColumns) {
    std::string e = entry(kR, CMD_RESPONSE, prefix(GEN_UI_LOCK));
    std::string text = e.substr(1);  // as the callback receives it
    EXPECT_EQ(text.substr(12, 5), "[<--]");
    EXPECT_EQ(text.substr(19, names::kMessageNameWidth), names::message_name_padded(GEN_UI_LOCK));
    EXPECT_EQ(text.substr(42), "[OK]");
}

TEST(LogFormat, TimeStamp) {
    const struct {
        uint32_t ms;
        const char* text;
    } cases[] = {
        {0, "00:00:00.00"},
        {9, "00:00:00.00"},
        {3723456, "01:02:03.45"},
        {100u * 3600000, "100:00:00.00"},
        {UINT32_MAX, "1193:02:47.29"},
    };
    for (const auto& c : cases) {
        char buffer[32];
        EntryText out(buffer, sizeof buffer);
        put_time_stamp(out, c.ms);
        EXPECT_EQ(out.Text(), c.text) << c.ms;
    }
}

TEST(LogFormat, CallEntryAndExit) {
    char buffer[256];
    size_t n = compose_call(buffer, sizeof buffer, 1230, "CDr3Client::GEN_UI_LOCK", false, 0);
    EXPECT_EQ(std::string(buffer, n), "\n00:00:01.23 [T->] CDr3Client::GEN_UI_LOCK()");
    n = compose_call(buffer, sizeof buffer, 1230, "CDr3Client::GEN_UI_LOCK", true, RAKO_STATUS_TIMEOUT);
    EXPECT_EQ(std::string(buffer, n), "\n00:00:01.23 [<-T] CDr3Client::GEN_UI_LOCK() = RAKO_STATUS_TIMEOUT         ");
    // The call name must be copied as text and not used as a format string. If it were, %s and %n
    // would take arguments that nobody passed, and %n would write through one of them.
    n = compose_call(buffer, sizeof buffer, 0, "CDr3Client::%s%n", true, 77);
    EXPECT_EQ(std::string(buffer, n), "\n00:00:00.00 [<-T] CDr3Client::%s%n() = RAKO_STATUS_???             ");
}

TEST(LogFormat, DumpShowsHeaderWordsDataWordsAndTrailingBytes) {
    std::vector<char> buffer(kEntryBufferSize);
    auto msg = message(CMD_RESPONSE, prefix(GEN_UI_LOCK).Chars("\xAB\xCD"sv));
    size_t n = compose_dump(buffer.data(), buffer.size(), 0, kR, *msg);
    EXPECT_EQ(std::string(buffer.data(), n),
              "\n00:00:00.00 [<--] [GEN_UI_LOCK          ] [0000002A 00003000 0000000A] 00000003 00000000 AB CD ");

    msg = message(GEN_UI_LOCK, {});
    n = compose_dump(buffer.data(), buffer.size(), 0, kS, *msg);
    EXPECT_EQ(std::string(buffer.data(), n),
              "\n00:00:00.00 [-->] [GEN_UI_LOCK          ] [00000020 00000003 00000000] ");
}

TEST(LogFormat, DumpOfTheLargestMessageFitsWhole) {
    std::vector<char> buffer(kEntryBufferSize);
    auto msg = message(DBG_MEM_WRITE, Bytes().Zeros(DRWIRE_MAX_DATA - 4).U32(0x12345678));
    size_t n = compose_dump(buffer.data(), buffer.size(), 0, kS, *msg);
    std::string text(buffer.data(), n);
    EXPECT_NE(text.find("[00008020 0000200C 00008000] "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 9), "12345678 ");
}

TEST(LogFormat, DumpStaysInsideTheDataWhenTheLengthWordLies) {
    auto raw = std::make_unique<unsigned char[]>(DRWIRE_HEADER_SIZE + 4);
    auto& msg = *reinterpret_cast<DRWIRE_MSG*>(raw.get());
    std::memset(raw.get(), 0, DRWIRE_HEADER_SIZE + 4);
    msg.nTotalLen = DRWIRE_HEADER_SIZE + 4;
    msg.nCode = CMD_RESPONSE;
    msg.nDataLen = 5000;
    wire::store_u32(raw.get() + DRWIRE_HEADER_SIZE, GEN_HIDE);
    std::vector<char> buffer(kEntryBufferSize);
    size_t n = compose_dump(buffer.data(), buffer.size(), 0, kR, msg);
    EXPECT_EQ(std::string(buffer.data(), n),
              "\n00:00:00.00 [<--] [GEN_HIDE             ] [00000024 00003000 00001388] 00000004 ");
    n = compose_message(buffer.data(), buffer.size(), 0, kR, msg);
    EXPECT_EQ(std::string(buffer.data(), n), "\n00:00:00.00 [<--] [GEN_HIDE             ] [OK]");
}

TEST(LogFormat, OverlongEntryIsCutInsideTheBuffer) {
    constexpr size_t kGuard = 64;
    std::vector<char> buffer(kEntryBufferSize + kGuard, '#');
    // 3 + 1 characters per byte for data and string: more than the buffer holds.
    Bytes serio;
    serio.U16(0).U16(0).U32(DRWIRE_MAX_DATA - 8);
    serio.Chars(std::string(DRWIRE_MAX_DATA - 8, 'a'));
    size_t n = compose_message(buffer.data(), kEntryBufferSize, 0, kS, *message(DBG_SERIAL_PUT, serio));
    EXPECT_EQ(n, kEntryBufferSize - 1);
    EXPECT_EQ(buffer[n], '\0');
    EXPECT_EQ(std::string(buffer.data() + kEntryBufferSize, kGuard), std::string(kGuard, '#'));
    std::string start = "\n00:00:00.00 [-->] [DBG_SERIAL_PUT       ] [(SERIO) Channel:0 Count:32760 Data: 61 61 ";
    EXPECT_EQ(std::string(buffer.data(), start.size()), start);
}

TEST(LogFormat, EntryTextCutsFormattedAndCopiedText) {
    char buffer[8];
    EntryText out(buffer, sizeof buffer);
    out.Put("abcd");
    out.Format("%d", 123456);
    EXPECT_EQ(out.Text(), "abcd123");
    out.Put("x");
    out.HexByte(0xFF);
    EXPECT_EQ(out.Size(), 7u);
    EXPECT_STREQ(buffer, "abcd123");
}

// ---- hostile input -------------------------------------------------------

struct Hostile {
    const char* what;
    LogDirection direction;
    uint32_t code;
    Bytes data;
    // The summary alone, without time, arrow or name, because these rows go straight to
    // put_summary.
    const char* expected;
};

TEST(LogFormat, LengthsAndOffsetsFromThePeerStayInsideTheData) {
    const Hostile cases[] = {
        {"detail longer than the data, no NUL", kR, CMD_RESPONSE, prefix(GEN_HIDE, 1).Zeros(8).U32(-1).Chars("ab"sv),
         "[DR_STATUS_FAILED          (ab)]"},
        {"detail length word cut short", kR, CMD_RESPONSE, prefix(GEN_HIDE, 1).Zeros(8).U16(5),
         "[DR_STATUS_FAILED          ]"},
        {"status word cut short", kR, CMD_RESPONSE, Bytes().U32(GEN_HIDE).U16(1), "[OK]"},
        {"SSTR nLen beyond the data", kS, PRJ_ENUM_FILES, Bytes().U32(1000).Chars("abc"sv), "[(SSTR) abc]"},
        {"SSTR without characters", kS, PRJ_ENUM_FILES, Bytes().U32(5), "[(SSTR) ]"},
        {"TRNOPT offsets outside and wrapping", kS, PRJ_SET_OPTITEM,
         Bytes().U32(OPT_CDEF).U32(-1).U32(-20).U32(1000).U32(1).Chars("\0xy"sv),
         "[(TRNOPT) Opt:OPT_CDEF Target: Group: File: Item:xy]"},
        {"TRNOPT without its buffer", kS, PRJ_SET_OPTITEM, Bytes().U32(77).U32(1).U32(2),
         "[(TRNOPT) Opt:??? Target: Group:]"},
        {"AFLMAP offsets outside", kR, CMD_RESPONSE,
         prefix(DBG_ADR_TOFILELINE).U32(1).U64(2).U32(-1).U32(-40).Zeros(20),
         "[(AFLMAP) nLine:1 nAdr:0x00000002 File: Func:]"},
        {"BKPARM lengths beyond the data", kS, DBG_CREATE_BP,
         Bytes().U32(1).U32(1).U32(0).U32(-1).U32(-1).Chars("ex"sv),
         "[(BKPARM) Type:Exec Access Size:0 Count:1 Expr:ex Cmd:]"},
        {"BKPARM command behind a long expression", kS, DBG_CREATE_BP,
         Bytes().U32(1).U32(1).U32(0).U32(100).U32(5).Chars("e\0cmd\0"sv),
         "[(BKPARM) Type:Exec Access Size:0 Count:1 Expr:e Cmd:]"},
        {"BKRSP length beyond the data", kN, DBG_CHANGE_BP,
         prefix(DBG_CHANGE_BP).U32(1).U32(1).U32(1).U32(2).U64(3).U32(600).Chars("exp"sv),
         "[(BKRSP) Type:Exec Enabled Addr:0x00000003 Count:1 nTickMark:0x00000002 Expr:exp]"},
        {"AMEM nBytes beyond the data", kR, CMD_RESPONSE,
         prefix(DBG_MEM_READ).U64(0).U32(-1).U64(0).U32(0).Chars("\x01\x02"sv),
         "[(AMEM) Addr:0x00000000, Len:-1 Data: 01 02 ]"},
        {"AMEM cut before its data", kS, DBG_MEM_WRITE, Bytes().U64(5).U32(4),
         "[(AMEM) Addr:0x00000005, Len:4 Data: ]"},
        {"SERIO nCount beyond the data", kS, DBG_SERIAL_PUT, Bytes().U16(1).U16(0).U32(0x7FFFFFFF).Chars("ab"sv),
         "[(SERIO) Channel:1 Count:2147483647 Data: 61 62  String:\"ab\"]"},
        {"SERIO cut inside its channel", kS, DBG_SERIAL_PUT, Bytes().Chars("\x01"sv), "[(SERIO) Channel:0 Count:0]"},
        {"PRJDATA nLen beyond the data", kS, PRJ_LOAD, Bytes().U32(-1).U32(0).Chars("a\0b"sv),
         "[(PRJDATA) Code:0 a b ]"},
        {"PRJDATA nLen shorter than its text", kN, PRJ_BUILD_OUTPUT, Bytes().U32(3).U32(0).Chars("abcdef"sv),
         "[(PRJDATA) Code:0 abc ]"},
        {"AVTR cut inside its value", kN, DBG_ENUM_VTR_ENU,
         prefix(DBG_ENUM_VTR).U32(VTT_double << 1).Zeros(28).U32(VTT_double).U32(0),
         "[(AVTR) bValue:0 vtrType:VTT_double vtrFrq:0 vtrClock:0 vtrNo:0 value:[(TVAL) VTT_double 0.000000] szName:]"},
        {"VSET cut inside its string", kR, CMD_RESPONSE, prefix(DBG_VTR_GET).U32(VTT_int).U64(5).U32(50).Chars("r1"sv),
         "[(VSET) [(TVAL) VTT_int 0x00000005 (5)][(SSTR) r1]]"},
        {"format directives in peer text", kN, PRJ_BUILD_OUTPUT, Bytes().U32(6).U32(0).Chars("%s%n%x"sv),
         "[(PRJDATA) Code:0 %s%n%x ]"},
    };
    for (const Hostile& c : cases)
        EXPECT_EQ(summary_of_exact(c.direction, c.code, c.data.GetBytes()), c.expected) << c.what;
}

// Every summary of every code, for every data length up to past the largest
// fixed record, over bytes that make every length and offset huge.
TEST(LogFormat, EverySummaryOfShortOrHostileDataIsBounded) {
    // Five ranges of 32 give 160 codes, with and without a name, so both known and unknown
    // commands are covered.
    std::vector<uint32_t> codes;
    for (uint32_t base : {0x0000u, 0x1000u, 0x2000u, 0x5000u, 0x6000u})
        for (uint32_t i = 0; i < 0x20; ++i) codes.push_back(base + i);
    // Four directions, 160 codes, 3 wrappers, 65 lengths and 2 status words make 249600 summaries.
    for (uint32_t direction : {0u, 1u, 2u, 3u}) {
        for (uint32_t code : codes) {
            // Each code is tried as the message's own code and as the command inside a response or
            // a report, since those two take the command from the data.
            for (uint32_t wrapper : {code, uint32_t(CMD_RESPONSE), uint32_t(ASYNC_MSG)}) {
                for (uint32_t len = 0; len <= 64; ++len) {
                    for (uint32_t status : {0u, 0xFFFFFFFFu}) {
                        // The fill contains no NUL either, so a search for the end of a string has
                        // to stop at the end of the data.
                        std::vector<unsigned char> data(len, 0xFF);
                        // Without a real command here the wrapped cases would all be the unknown
                        // command FFFFFFFF, and no record's own summary would be reached through
                        // them. Lengths 1 to 3 keep the fill and so test a command word that is
                        // cut.
                        if (len >= 4) wire::store_u32(data.data(), code);
                        // Status 0 leads to the command's own summary, and the other value to the
                        // failure text with its detail string. Lengths 4 to 7 leave this word
                        // incomplete.
                        if (len >= 8) wire::store_u32(data.data() + 4, status);
                        std::string s = summary_of_exact(LogDirection(direction), wrapper, data);
                        // Hex shows at most 3 characters per byte and text 1.
                        ASSERT_LE(s.size(), 300u + 4 * len) << code << " " << len;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace rako::logfmt
