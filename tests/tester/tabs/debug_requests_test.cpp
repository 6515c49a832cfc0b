// The Debug page's requests, byte for byte, from the texts of its fields and
// its memory address; the address label's texts.
#include <QTest>

#include "debug_requests.h"
#include "request_bytes.h"

using namespace rako::tester;
using namespace rako::tester::test;

// Lets QTest keep the two types in its data tables, which store values through Qt's meta-type
// system. The declarations have to stand outside any namespace and before the first addColumn or
// QFETCH that uses the types.
Q_DECLARE_METATYPE(DebugField)
Q_DECLARE_METATYPE(BreakpointFields)

namespace {
// Not zero, so a builder that forgets to fill in the handle fails the comparison.
constexpr int32_t kHandle = 2;

// Builds the fields from plain literals in the order of the struct; arguments left out become
// empty texts, as in untouched boxes.
BreakpointFields breakpoint(const char* expression, int type, const char* access_size = "", const char* count = "",
                            const char* command = "") {
    return {QString::fromLatin1(expression), type, QString::fromLatin1(access_size), QString::fromLatin1(count),
            QString::fromLatin1(command)};
}

// Gives the four bytes lowest first, whatever the byte order of the machine: 0x104 becomes 04 01
// 00 00.
QByteArray word(uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = char(value >> (8 * i));
    return bytes;
}
}  // namespace

// Calls the request builders directly, without a page or a queue. A builder returns either a
// finished record or a refusal with a message and the field to focus. The result is kept in a
// local while it is read through the pointer from record_of or refused.
class DebugRequestsTest : public QObject {
    Q_OBJECT
  private slots:
    void CalcExpressionPutsABlankInFront() {
        const auto built = expression_request(kHandle, QStringLiteral("main"));
        const RequestRecord* record = record_of(built);
        QVERIFY(record);
        QCOMPARE(record->command, uint32_t(DBG_CALC_EXPRESSION));
        QCOMPARE(record->handle, kHandle);
        // The record starts with 12 zero bytes of value block. Then come the length 5, for the
        // added blank and "main", the text and its terminating zero: 12 + 4 + 5 + 1 = 22 bytes.
        QCOMPARE(data(*record), QByteArray(12, '\0') + raw("\x05\0\0\0 main\0"));
        QCOMPARE(record->length, 22u);
    }

    void CalcExpressionKeepsTheTextAsTypedUpTo252Characters() {
        const auto blanks = expression_request(kHandle, QStringLiteral("  a + 1 "));
        // The typed text has 8 characters including its outer blanks, and the added one makes 9.
        // The 14 bytes compared are the length word, the 9 characters and the zero.
        QCOMPARE(bytes(*record_of(blanks), 12, 14), raw("\x09\0\0\0   a + 1 \0"));
        const auto longest = expression_request(kHandle, QString(300, QLatin1Char('x')));
        // Of the 300 characters 252 are kept, and the blank in front makes 253. The length word
        // does not count the terminating zero, so the record is 12 + 4 + 253 + 1 = 270 bytes long.
        QCOMPARE(read_word(*record_of(longest), 12), 253u);
        QCOMPARE(record_of(longest)->length, 12u + 4 + 253 + 1);
    }

    void Refusals_data() {
        QTest::addColumn<int>("request");  // 0 calc, 1 read memory, 2 read VTR, 3 write VTR value, 4 set VTR
        QTest::addColumn<QString>("message");
        QTest::addColumn<DebugField>("focus");
        QTest::newRow("empty expression") << 0 << "Bad or missing Expression" << DebugField::Expression;
        QTest::newRow("address not set") << 1 << "Memory Address not set" << DebugField::Expression;
        QTest::newRow("no register name") << 2 << "No VTR name specified" << DebugField::RegisterName;
        QTest::newRow("no register value") << 3 << "VTR value not specified or invalid" << DebugField::RegisterValue;
        QTest::newRow("set without name") << 4 << "No VTR name specified" << DebugField::RegisterName;
    }
    void Refusals() {
        QFETCH(int, request);
        DebugRequest built;
        switch (request) {
            case 0:
                built = expression_request(kHandle, {});
                break;
            case 1:
                built = memory_read_request(kHandle, MemoryAddress{});
                break;
            case 2:
                built = register_get_request(kHandle, {});
                break;
            case 3:
                built = register_value_request(kHandle, {});
                break;
            // Case 4: the value is valid, so the refusal can only be about the missing name.
            default:
                built = register_set_request(kHandle, {}, ExpressionValueBlock{{VTT_uint, 0x1234, 0}});
                break;
        }
        const auto* refusal = refused(built);
        QVERIFY(refusal);
        QTEST(QString::fromLatin1(refusal->message), "message");
        QTEST(refusal->focus, "focus");
        QVERIFY(refusal->beep);
    }

    void EveryAddressCommandNeedsASetAddress() {
        // The four builders share one signature, so a single list of function pointers can hold
        // them.
        for (auto build : {memory_read_request, memory_write_request, file_line_request, show_code_request}) {
            const auto built = build(kHandle, MemoryAddress{});
            QVERIFY(refused(built));
            QCOMPARE(QString::fromLatin1(refused(built)->message), QStringLiteral("Memory Address not set"));
        }
        // Only both words all ones mean "not set".
        QVERIFY(std::holds_alternative<RequestRecord>(memory_read_request(kHandle, MemoryAddress{0xFFFFFFFFu, 0})));
        // A low word of 0 is an ordinary address, and all ones in only one of the words does not
        // make it unset.
        QVERIFY(std::holds_alternative<RequestRecord>(memory_read_request(kHandle, MemoryAddress{0, 0xFFFFFFFFu})));
    }

    void MemoryReadAndWriteUseTheLowWordOnly() {
        // The high word is 1 so that dropping it can be seen: the second word of the record has to
        // be 0.
        const MemoryAddress address{0x20000010u, 0x00000001u};
        const auto read_built = memory_read_request(kHandle, address);
        const RequestRecord* read = record_of(read_built);
        QVERIFY(read);
        QCOMPARE(read->command, uint32_t(DBG_MEM_READ));
        // 24 bytes of head, 128 bytes of memory and one more byte make 153.
        QCOMPARE(read->length, 153u);
        QCOMPARE(bytes(*read, 0, 24), word(0x20000010u) + word(0) + word(128) + QByteArray(12, '\0'));
        QVERIFY(zero_from(*read, 24));

        const auto write_built = memory_write_request(kHandle, address);
        const RequestRecord* write = record_of(write_built);
        QCOMPARE(write->command, uint32_t(DBG_MEM_WRITE));
        QCOMPARE(write->length, 153u);
        // Both directions share the same head, so they cover the same 128 bytes at the same
        // address.
        QCOMPARE(bytes(*write, 0, 24), bytes(*read, 0, 24));
        // A write sends a counting pattern, byte i holding the value i from 0 to 127, where a read
        // leaves zeros.
        for (int i = 0; i < 128; ++i) QCOMPARE(int(write->data[24 + i]), i);
        QVERIFY(zero_from(*write, 24 + 128));  // the last byte of the 153 is zero
    }

    void MapFileLineAndShowCodeUseBothWords() {
        const MemoryAddress address{0x00000104u, 0xABCD0001u};
        const auto map_built = file_line_request(kHandle, address);
        const RequestRecord* map = record_of(map_built);
        QCOMPARE(map->command, uint32_t(DBG_ADR_TOFILELINE));
        QCOMPARE(map->length, 40u);
        // The address words follow a leading 1 here, whereas the show-code record below starts
        // with them and puts a 3 behind. Both are filled with 28 zero bytes to a length of 40.
        QCOMPARE(data(*map), word(1) + word(0x104) + word(0xABCD0001u) + QByteArray(28, '\0'));
        const auto show_built = show_code_request(kHandle, address);
        const RequestRecord* show = record_of(show_built);
        QCOMPARE(show->command, uint32_t(DBG_ADR_SHOWCODE));
        QCOMPARE(show->length, 40u);
        QCOMPARE(data(*show), word(0x104) + word(0xABCD0001u) + word(3) + QByteArray(28, '\0'));
    }

    void AddressLabels() {
        // The high word 7 does not appear in the text; the label has room for the low word only.
        QCOMPARE(address_label_text(MemoryAddress{0x2000000Au, 0x7u}), QStringLiteral("Addr := 0x2000000A"));
        // Small values are padded to eight digits.
        QCOMPARE(address_label_text(MemoryAddress{0x10u, 0}), QStringLiteral("Addr := 0x00000010"));
        QCOMPARE(QString::fromLatin1(kAddressLabelAtStart), QStringLiteral("MemAddr := <invalid>"));
        QCOMPARE(QString::fromLatin1(kAddressLabelFailed), QStringLiteral("Result := <invalid>"));
    }

    void RegisterRequests() {
        // The blank in front is part of the name as typed and is neither stripped nor added to: "
        // PORTA" gives length 6.
        const auto get_built = register_get_request(kHandle, QStringLiteral(" PORTA"));
        const RequestRecord* get = record_of(get_built);
        QCOMPARE(get->command, uint32_t(DBG_VTR_GET));
        QCOMPARE(data(*get), QByteArray(12, '\0') + raw("\x06\0\0\0 PORTA\0"));
        // 17 is the fixed part: 12 bytes of value, the length word and the terminating zero.
        QCOMPARE(get->length, 17u + 6);

        const auto value_built = register_value_request(kHandle, QStringLiteral("0x1234"));
        const RequestRecord* value = record_of(value_built);
        QCOMPARE(value->command, uint32_t(DBG_CALC_EXPRESSION));
        // Uses the evaluation command but, unlike the expression box, puts no blank in front of
        // the text. The literal is split because a 0 directly after "\0" would be read as part of
        // the same octal escape.
        QCOMPARE(data(*value), QByteArray(12, '\0') + raw("\x06\0\0\0"
                                                          "0x1234\0"));
        QCOMPARE(value->length, 17u + 6);

        const auto set_built =
            register_set_request(kHandle, QStringLiteral("PORTB"), ExpressionValueBlock{{VTT_uint64, 0x1234, 0x5}});
        const RequestRecord* set = record_of(set_built);
        QCOMPARE(set->command, uint32_t(DBG_VTR_SET));
        // The 12 bytes that are zero in a get request carry the value here: type, low word, high
        // word. The length and the name follow as before.
        QCOMPARE(data(*set), word(VTT_uint64) + word(0x1234) + word(5) + raw("\x05\0\0\0PORTB\0"));
        QCOMPARE(set->length, 17u + 5);
    }

    void EnumerationsCarryTheirFlagsWord() {
        const RequestRecord stack = enumeration_request(DBG_ENUM_STACK, kHandle, 1);
        QCOMPARE(stack.command, uint32_t(DBG_ENUM_STACK));
        // The flags are the first word, and 28 zero bytes fill the record up to 32.
        QCOMPARE(data(stack), word(1) + QByteArray(28, '\0'));
        QCOMPARE(data(enumeration_request(DBG_ENUM_VTR, kHandle, 0)), QByteArray(32, '\0'));
    }

    void BreakpointRefusals_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("accessSize");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("message");
        QTest::addColumn<DebugField>("focus");
        QTest::newRow("no expression") << 0 << ""
                                       << ""
                                       << ""
                                       << "Breakpoint expression required!" << DebugField::BreakpointExpression;
        // A text of blanks counts as missing. The size is valid here, so the expression alone
        // causes the refusal.
        QTest::newRow("blank expression") << 1 << "   "
                                          << "4"
                                          << ""
                                          << "Breakpoint expression required!" << DebugField::BreakpointExpression;
        // Types 1 to 3 watch data and need a size. A missing or blank size gets this message,
        // while one that is not a number gets "Invalid Access size!".
        QTest::newRow("read without size") << 1 << "blinks"
                                           << ""
                                           << ""
                                           << "Access size required!" << DebugField::AccessSize;
        QTest::newRow("write, blank size") << 2 << "blinks"
                                           << "  "
                                           << ""
                                           << "Access size required!" << DebugField::AccessSize;
        QTest::newRow("readwrite, bad size") << 3 << "blinks"
                                             << "x4"
                                             << ""
                                             << "Invalid Access size!" << DebugField::AccessSize;
        QTest::newRow("bad count") << 0 << "main"
                                   << ""
                                   << "-"
                                   << "Invalid Count!" << DebugField::Count;
        // 99999999999 is all digits but larger than 4294967295, so it is refused instead of being
        // cut to 32 bits.
        QTest::newRow("count beyond 32 bits") << 0 << "main"
                                              << ""
                                              << "99999999999"
                                              << "Invalid Count!" << DebugField::Count;
    }
    void BreakpointRefusals() {
        QFETCH(int, type);
        QFETCH(QString, expression);
        QFETCH(QString, accessSize);
        QFETCH(QString, count);
        const auto built = breakpoint_request(kHandle, {expression, type, accessSize, count, {}});
        QVERIFY(refused(built));
        QTEST(QString::fromLatin1(refused(built)->message), "message");
        QTEST(refused(built)->focus, "focus");
    }

    void BreakpointRecords_data() {
        QTest::addColumn<BreakpointFields>("fields");
        QTest::addColumn<QByteArray>("head");  // eType, nCount, nAccSize, nExprLen, nCmdLen
        QTest::addColumn<QByteArray>("text");
        // The type sent is the list index plus 1. Lengths count the terminating zero: 9 characters
        // give 10, and an empty command gives 1. An empty count becomes 1, and "junk" is ignored
        // because execution breakpoints have no access size.
        QTest::newRow("execution, optional fields empty, size never read")
            << breakpoint("main.c:23", 0, "junk") << word(1) + word(1) + word(0) + word(10) + word(1)
            << raw("main.c:23\0\0");
        QTest::newRow("read with size 4")
            << breakpoint("blinks", 1, "4") << word(2) + word(1) + word(4) + word(7) + word(1) << raw("blinks\0\0");
        // A typed 0 is kept as 0; only an empty or blank count turns into 1.
        QTest::newRow("write, count 0") << breakpoint("blinks", 2, "2", "0")
                                        << word(3) + word(0) + word(2) + word(7) + word(1) << raw("blinks\0\0");
        QTest::newRow("readwrite, blank count")
            << breakpoint("delay_count", 3, "4", "   ") << word(4) + word(1) + word(4) + word(12) + word(1)
            << raw("delay_count\0\0");
        // The expression's leading blanks are sent and counted: 2 + 10 + 1 = 13. The command
        // starts right behind the expression's zero, with length 5 + 1 = 6.
        QTest::newRow("leading blanks kept, command")
            << breakpoint("  led_toggle", 0, "", "3", "log x") << word(1) + word(3) + word(0) + word(13) + word(6)
            << raw("  led_toggle\0log x\0");
        // The command's three blanks are dropped, leaving length 1 for the zero alone.
        QTest::newRow("blank command is none") << breakpoint("main", 0, "", "", "   ")
                                               << word(1) + word(1) + word(0) + word(5) + word(1) << raw("main\0\0");
        // Index -1 is what a combo box reports when no entry is current. Index plus 1 then gives
        // type 0, and the request is still built.
        QTest::newRow("typed type text") << breakpoint("main", -1) << word(0) + word(1) + word(0) + word(5) + word(1)
                                         << raw("main\0\0");
    }
    void BreakpointRecords() {
        QFETCH(BreakpointFields, fields);
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, text);
        const auto built = breakpoint_request(kHandle, fields);
        const RequestRecord* record = record_of(built);
        QVERIFY(record);
        QCOMPARE(record->command, uint32_t(DBG_CREATE_BP));
        // The length is fixed at 1044, the 20 bytes of the five head words plus 1024 for the
        // texts, however short these are.
        QCOMPARE(record->length, 1044u);
        QCOMPARE(bytes(*record, 0, 20), head);
        QCOMPARE(bytes(*record, 20, size_t(text.size())), text);
        // Everything behind the two texts must be zero, so nothing left over in memory is sent
        // along.
        QVERIFY(zero_from(*record, 20 + size_t(text.size())));
    }

    void BreakpointTextsAreCut() {
        const auto built =
            breakpoint_request(kHandle, {QString(300, QLatin1Char('e')), 0, {}, {}, QString(300, QLatin1Char('c'))});
        const RequestRecord* record = record_of(built);
        // The two texts have different limits: from 300 characters each, the expression is sent
        // with length 256 and the command with 254.
        QCOMPARE(read_word(*record, 12), 256u);
        QCOMPARE(read_word(*record, 16), 254u);
    }

    void BreakpointChanges() {
        for (uint32_t change : {CHG_KILLBP, CHG_ENABLEBP, CHG_DISABLEBP}) {
            const RequestRecord record = breakpoint_change_request(kHandle, change, 0x17);
            QCOMPARE(record.command, uint32_t(DBG_CHANGE_BP));
            QCOMPARE(record.length, 40u);
            // The change code and the breakpoint's tick are followed by 32 zero bytes, 40 in all.
            // The three changes differ in the first word only.
            QCOMPARE(data(record), word(change) + word(0x17) + QByteArray(32, '\0'));
        }
    }
};

// No application object is made: the tests only build and compare data and need neither widgets
// nor an event loop.
QTEST_APPLESS_MAIN(DebugRequestsTest)
#include "debug_requests_test.moc"
