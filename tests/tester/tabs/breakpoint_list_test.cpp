// The breakpoint list: the page's copy of an enumeration, its lines, and
// which line is selected and which buttons are usable after a refresh.
#include <QTest>
#include <cstring>
#include <memory>

#include "breakpoint_list.h"

using namespace rako::tester;

namespace {
// The values for one record, in short form for the tables in the tests. block_of turns them into
// the layout the list is filled from.
struct Breakpoint {
    uint32_t type;
    uint32_t count;
    bool enabled;
    uint32_t tick_mark;
    uint64_t address;
    std::string expression;
    uint32_t expr_len;  // 0: the expression's length and its NUL
};

// Builds an enumeration as the list receives it. The block's count doubles as the index of the
// next free slot, so it is raised last. There is no check against the number of slots, so callers
// must pass fewer breakpoints than would overfill the block.
std::unique_ptr<BreakpointListBlock> block_of(std::initializer_list<Breakpoint> breakpoints) {
    auto block = std::make_unique<BreakpointListBlock>();
    std::memset(block.get(), 0, sizeof *block);
    for (const Breakpoint& b : breakpoints) {
        BKRSP record{};
        record.eType = b.type;
        record.nCount = b.count;
        record.bEnabled = b.enabled;
        record.nTickMark = b.tick_mark;
        record.nAddress = b.address;
        // A length of 0 stands for the true one: "main.c:23" gives 10. Any other value is stored
        // as given, so a test can state a length that does not fit the text.
        record.nExprLen = b.expr_len ? b.expr_len : uint32_t(b.expression.size() + 1);
        // At most one byte less than the field is copied, and the record starts zeroed, so a long
        // expression still ends in a NUL.
        std::memcpy(record.szExpr, b.expression.c_str(), std::min(b.expression.size(), sizeof record.szExpr - 1));
        std::memcpy(block->records[block->count], &record, sizeof record);
        block->indexes[block->count] = block->count;
        ++block->count;
    }
    return block;
}
}  // namespace

class BreakpointListTest : public QObject {
    Q_OBJECT
  private slots:
    void LinesShowTheEntriesFields() {
        BreakpointList list;
        list.Fill(*block_of({
            {1, 1, true, 1, 0x0000000100000134ull, "main.c:23", 0},
            {3, 0xFFFFFFFFu, false, 0x2A, 0x20000004, "blinks", 0},
            {5, 2, true, 3, 0, "x", 0},
            {0, 1, true, 4, 0, "", 0},
            {9, 1, true, 5, 0, "never shown", 1},
        }));
        QVERIFY(list.IsValid());
        QCOMPARE(list.Count(), 5);
        // The address is given as 0x0000000100000134, but the line shows only its low 32 bits.
        QCOMPARE(list.Line(0), QStringLiteral("000: Exec, enabled, A=0x00000134, C=1, t=00000001, Expr: main.c:23"));
        // The count 0xFFFFFFFF is shown as a signed number, -1, while the tick mark 0x2A appears
        // as eight hexadecimal digits.
        QCOMPARE(list.Line(1), QStringLiteral("001: Write, disabled, A=0x20000004, C=-1, t=0000002A, Expr: blinks"));
        QCOMPARE(list.Line(2), QStringLiteral("002: Complex, enabled, A=0x00000000, C=2, t=00000003, Expr: x"));
        QCOMPARE(list.Line(3), QStringLiteral("003: <unknown>, enabled, A=0x00000000, C=1, t=00000004"));
        // The stated length decides whether the Expr part appears. A length of 1 covers only the
        // NUL, so this record's text is left out just as the empty expression of the record before
        // it.
        QCOMPARE(list.Line(4), QStringLiteral("004: <unknown>, enabled, A=0x00000000, C=1, t=00000005"));
    }

    void TypeNames() {
        const char* expected[] = {"<unknown>", "Exec", "Read", "Write", "ReadWrite", "Complex", "<unknown>"};
        // Types 1 to 5 have names; 0, 6 and the largest value share the text for unknown ones.
        for (uint32_t type = 0; type < 7; ++type) QCOMPARE(breakpoint_type_name(type), expected[type]);
        QCOMPARE(breakpoint_type_name(0xFFFFFFFFu), "<unknown>");
    }

    void LongExpressionsAreCutTo271Characters() {
        BreakpointList list;
        list.Fill(*block_of({{1, 1, true, 7, 0x100, std::string(300, 'e'), 0}}));
        const QString line = list.Line(0);
        QVERIFY(line.endsWith(QStringLiteral(", Expr: ") + QString(271, QLatin1Char('e'))));
        // The length keeps its original value, 300 characters and the NUL, although the stored
        // text was cut to 271.
        QCOMPARE(list.Entry(0).nExprLen, 301u);
        QCOMPARE(list.Entry(0).szExpr[271], '\0');
    }

    void AnUnterminatedExpressionEndsWithinItsSlot() {
        auto block = block_of({{2, 1, true, 1, 0, "", 0}});
        auto* record = reinterpret_cast<BKRSP*>(block->records[0]);
        // The stated length reaches beyond the slot and no NUL stops the text, so neither can be
        // relied on to find its end. The line must still stop after 271 characters.
        record->nExprLen = 512;
        std::memset(record->szExpr, 'z', sizeof record->szExpr);  // no NUL at all
        BreakpointList list;
        list.Fill(*block);
        QVERIFY(list.Line(0).endsWith(QString(271, QLatin1Char('z'))));
    }

    void ClearingEmptiesTheList() {
        BreakpointList list;
        list.Fill(*block_of({{1, 1, true, 1, 0, "a", 0}}));
        list.Clear();
        QVERIFY(!list.IsValid());
        QCOMPARE(list.Count(), 0);
        // Asking an empty list for an entry yields a zeroed record.
        QCOMPARE(list.Entry(0).nTickMark, 0u);
    }

    void ACountOutsideTheBlockIsBounded() {
        auto block = block_of({{1, 1, true, 1, 0, "a", 0}});
        // The count comes with the block and is limited in both directions: 100000 becomes the
        // number of slots, and -5 below becomes 0.
        block->count = 100000;
        BreakpointList list;
        list.Fill(*block);
        QCOMPARE(list.Count(), kBreakpointSlots);
        block->count = -5;
        list.Fill(*block);
        QCOMPARE(list.Count(), 0);
        // A list filled with nothing is still valid, unlike one that was cleared.
        QVERIFY(list.IsValid());
    }

    // The rows follow the smaller of the previous index and the last line: 7 with 4 lines gives 3,
    // and 2 with 2 lines gives 1. With no lines the last index is -1, which also stands for no
    // selection.
    void SelectionAfterARefresh_data() {
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("selected");
        QTest::newRow("same line") << 1 << 3 << 1;
        QTest::newRow("last of three deleted") << 2 << 2 << 1;
        QTest::newRow("none stays none") << -1 << 3 << -1;
        QTest::newRow("empty list") << 0 << 0 << -1;
        QTest::newRow("first refresh with an empty list") << 0 << 0 << -1;
        QTest::newRow("beyond the end") << 7 << 4 << 3;
    }
    void SelectionAfterARefresh() {
        QFETCH(int, previous);
        QFETCH(int, lines);
        QTEST(selection_after_refresh(previous, lines), "selected");
    }

    // Enable and disable exclude each other according to the entry's state, and remove is usable
    // for either state. A null entry means that nothing is selected, and all three are off.
    void ButtonsFollowTheSelectedEntry() {
        BKRSP enabled{};
        enabled.bEnabled = 1;
        BKRSP disabled{};
        const BreakpointButtons for_enabled = buttons_for(&enabled);
        QVERIFY(!for_enabled.enable && for_enabled.disable && for_enabled.remove);
        const BreakpointButtons for_disabled = buttons_for(&disabled);
        QVERIFY(for_disabled.enable && !for_disabled.disable && for_disabled.remove);
        const BreakpointButtons none = buttons_for(nullptr);
        QVERIFY(!none.enable && !none.disable && !none.remove);
    }
};

// No application object is created, since these tests work on plain data and need neither widgets
// nor an event loop.
QTEST_APPLESS_MAIN(BreakpointListTest)
#include "breakpoint_list_test.moc"
