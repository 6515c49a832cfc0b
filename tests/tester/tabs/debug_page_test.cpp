// The Debug page clicked: validation messages with beep and focus, the
// evaluated address and its label, "Write VTR", what the buttons post, and
// the breakpoint list kept by a small stand-in for the IDE: its lines, the
// selection after each refresh and the buttons that go with it.
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <memory>
#include <utility>

#include "debug_page.h"
#include "page_fixture.h"
#include "request_bytes.h"

using namespace rako::tester;
using namespace rako::tester::test;

namespace {
using D = CDebugDlg;

// Breakpoints as the IDE keeps them, changed and enumerated through the
// page's requests.
class BreakpointStore {
  public:
    // Answers the create, change and enumeration requests; failCreate makes
    // the next create fail.
    void Answer(PostedRequests& posted, CDebugDlg* page, const RequestRecord& record) {
        if (record.command == DBG_CREATE_BP) {
            if (failCreate) {
                failCreate = false;
                posted.AnswerFailed();
                enumerationDelayMs_ = 50;  // the command thread gets to the enumeration later
                return;
            }
            BKRSP bp{};
            bp.eType = read_word(record, 0);
            bp.nCount = read_word(record, 4);
            bp.bEnabled = 1;
            bp.nTickMark = ++tick_;
            bp.nAddress = 0x100 + 4 * tick_;
            bp.nExprLen = read_word(record, 12);
            std::memcpy(bp.szExpr, record.data + 20, std::min<size_t>(bp.nExprLen, sizeof bp.szExpr));
            list_.push_back(bp);
        } else if (record.command == DBG_CHANGE_BP) {
            const uint32_t change = read_word(record, 0), tick = read_word(record, 4);
            for (size_t i = 0; i < list_.size(); ++i) {
                if (list_[i].nTickMark != tick) continue;
                if (change == CHG_KILLBP) {
                    list_.erase(list_.begin() + qsizetype(i));
                } else {
                    list_[i].bEnabled = change == CHG_ENABLEBP;
                }
                break;
            }
        } else if (record.command == DBG_ENUMERATE_BP) {
            auto block = std::make_shared<BreakpointListBlock>();
            std::memset(block.get(), 0, sizeof *block);
            for (const BKRSP& bp : list_) std::memcpy(block->records[block->count++], &bp, sizeof bp);
            const int delay = std::exchange(enumerationDelayMs_, 0);
            posted.Later([page, block] { page->ShowBreakpointList(*block); }, delay);
            posted.AnswerDone(delay);
        }
    }
    bool failCreate = false;
    // The next enumeration's answer comes that much later.
    void DelayNextEnumeration(int ms) { enumerationDelayMs_ = ms; }

  private:
    std::vector<BKRSP> list_;
    uint32_t tick_ = 0;
    int enumerationDelayMs_ = 0;
};
}  // namespace

class DebugPageTest : public QObject {
    Q_OBJECT
    PageContext context_;
    std::unique_ptr<CDebugDlg> page_;
    std::unique_ptr<PostedRequests> posted_;
    std::unique_ptr<Prompts> prompts_;

    void type(int id, const QString& text) { page_->ControlAs<QLineEdit>(id)->setText(text); }
    void click(int id) { page_->ControlAs<QPushButton>(id)->click(); }
    QString address_label() const { return page_->ControlAs<QLabel>(D::kAddressLabel)->text(); }
    QListWidget* list() const { return page_->ControlAs<QListWidget>(D::kBreakpointList); }
    QStringList lines() const {
        QStringList texts;
        for (int i = 0; i < list()->count(); ++i) texts << list()->item(i)->text();
        return texts;
    }
    int selected() const {
        const auto items = list()->selectedItems();
        return items.isEmpty() ? -1 : list()->row(items.first());
    }
    // Enable, Disable, Delete usable.
    QString buttons() const {
        QString s;
        for (int id : {D::kEnableBreakpointButton, D::kDisableBreakpointButton, D::kDeleteBreakpointButton})
            s += page_->Control(id)->isEnabled() ? '1' : '0';
        return s;
    }
    void evaluate(const QString& expression, ExpressionValueBlock value) {
        posted_->answer = [this, value](const RequestRecord&) { posted_->AnswerValue(value); };
        type(D::kExpressionBox, expression);
        click(D::kCalcButton);
        posted_->answer = {};
    }
    void expect_prompt(const QString& text, int focus) {
        QCOMPARE(prompts_->shown.size(), size_t(1));
        QCOMPARE(prompts_->shown[0].text, text);
        QCOMPARE(prompts_->shown[0].beepsBefore, 1);
        QCOMPARE(page_->focusWidget(), page_->Control(focus));
        prompts_->shown.clear();
        prompts_->beeps = 0;
    }

  private slots:
    void init() {
        // Made before the stand-in queue exists: the first refresh cannot be posted.
        page_ = std::make_unique<CDebugDlg>(nullptr, context_.context);
        page_->Create();
        page_->show();
        posted_ = std::make_unique<PostedRequests>(context_.context);
        prompts_ = std::make_unique<Prompts>();
    }
    void cleanup() {
        prompts_.reset();
        posted_.reset();
        page_.reset();
    }

    void atStartNothingIsSetAndTheListIsEmpty() {
        QCOMPARE(address_label(), QStringLiteral("MemAddr := <invalid>"));
        QVERIFY(!page_->Address().IsSet());
        QCOMPARE(list()->count(), 0);
        QCOMPARE(buttons(), QStringLiteral("000"));
        for (int id : {D::kCyclesButton, D::kIntervalButton, D::kSendTestButton, D::kGetSerOutButton, D::kMemberBox,
                       D::kEnumMemberButton}) {
            QVERIFY2(!page_->Control(id)->isEnabled(), qPrintable(QString::number(id)));
        }
        QCOMPARE(page_->ControlAs<QPushButton>(D::kCyclesButton)->text(), QStringLiteral("Cycles && Time"));
        auto* types = page_->ControlAs<QComboBox>(D::kBreakpointTypeList);
        QCOMPARE(types->count(), 4);
        QCOMPARE(types->currentText(), QStringLiteral("Execution"));
        QCOMPARE(prompts_->beeps, 0);
    }

    void plainButtonsPostTheirCommand() {
        const std::pair<int, uint32_t> buttons[] = {
            {D::kStartDebuggerButton, DBG_ENTER},
            {D::kStopDebuggerButton, DBG_EXIT},
            {D::kStartExecutionButton, DBG_START_EXECUTION},
            {D::kStopExecutionButton, DBG_STOP_EXECUTION},
            {D::kStepOverButton, DBG_STEP_HLL},
            {D::kStepIntoButton, DBG_STEP_INTO},
            {D::kStepOutButton, DBG_STEP_OUT},
            {D::kStepInstructionButton, DBG_STEP_INSTRUCTION},
            {D::kResetButton, DBG_RESET},
            {D::kRunStatusButton, DBG_STATUS},
        };
        for (const auto& [id, code] : buttons) {
            click(id);
            QCOMPARE(posted_->records.back().command, code);
            QCOMPARE(posted_->records.back().length, 0u);
        }
        click(D::kEnumStackButton);
        click(D::kEnumRegistersButton);
        click(D::kEnumRegisterValuesButton);
        const size_t n = posted_->records.size();
        QCOMPARE(Data(posted_->records[n - 3]), Data(enumeration_request(DBG_ENUM_STACK, -1, 1)));
        QCOMPARE(Data(posted_->records[n - 2]), Data(enumeration_request(DBG_ENUM_VTR, -1, 0)));
        QCOMPARE(Data(posted_->records[n - 1]), Data(enumeration_request(DBG_ENUM_VTR, -1, 1)));
        QCOMPARE(posted_->records[n - 1].command, uint32_t(DBG_ENUM_VTR));
    }

    void calcExprValidation() {
        page_->Control(D::kRegisterNameBox)->setFocus();
        click(D::kCalcButton);
        expect_prompt(QStringLiteral("Bad or missing Expression"), D::kExpressionBox);
        QVERIFY(posted_->records.empty());
    }

    void aSuccessfulEvaluationSetsTheAddress() {
        evaluate(QStringLiteral("&blinks"), {{VTT_ptr, 0x20000004u, 0x00000001u}});
        QCOMPARE(Data(posted_->records.at(0)),
                 Data(std::get<RequestRecord>(expression_request(-1, QStringLiteral("&blinks")))));
        QCOMPARE(address_label(), QStringLiteral("Addr := 0x20000004"));
        QCOMPARE(page_->Address().low, 0x20000004u);
        QCOMPARE(page_->Address().high, 1u);
        QVERIFY(prompts_->shown.empty());

        // Read and Write use the low word, Map File/Line and Asm/Hll Code both.
        for (int id : {D::kReadMemoryButton, D::kWriteMemoryButton, D::kFileLineButton, D::kShowCodeButton}) click(id);
        const MemoryAddress address{0x20000004u, 1u};
        const DebugRequest expected[] = {memory_read_request(-1, address), memory_write_request(-1, address),
                                         file_line_request(-1, address), show_code_request(-1, address)};
        for (size_t i = 0; i < 4; ++i) {
            const RequestRecord& want = std::get<RequestRecord>(expected[i]);
            QCOMPARE(posted_->records.at(1 + i).command, want.command);
            QCOMPARE(Data(posted_->records.at(1 + i)), Data(want));
        }
    }

    void allOnesLeaveTheAddressNotSet() {
        evaluate(QStringLiteral("-1LL"), {{VTT_int64, 0xFFFFFFFFu, 0xFFFFFFFFu}});
        QCOMPARE(address_label(), QStringLiteral("Addr := 0xFFFFFFFF"));
        click(D::kReadMemoryButton);
        expect_prompt(QStringLiteral("Memory Address not set"), D::kExpressionBox);
    }

    void aFailedEvaluationClearsTheAddress() {
        evaluate(QStringLiteral("main"), {{VTT_func, 0x104u, 0}});
        QCOMPARE(address_label(), QStringLiteral("Addr := 0x00000104"));
        posted_->answer = [this](const RequestRecord&) { posted_->AnswerFailed(); };
        type(D::kExpressionBox, QStringLiteral("no_such_name"));
        click(D::kCalcButton);
        QCOMPARE(address_label(), QStringLiteral("Result := <invalid>"));
        expect_prompt(QStringLiteral("Calc Expression failed (possible bad expression?)"), D::kExpressionBox);
        for (int id : {D::kReadMemoryButton, D::kWriteMemoryButton, D::kFileLineButton, D::kShowCodeButton}) {
            page_->Control(D::kCalcButton)->setFocus();
            click(id);
            expect_prompt(QStringLiteral("Memory Address not set"), D::kExpressionBox);
        }
        QCOMPARE(posted_->records.size(), size_t(2));
    }

    void anEvaluationThatCannotBePostedFails() {
        posted_->accept = false;
        type(D::kExpressionBox, QStringLiteral("1"));
        click(D::kCalcButton);
        QCOMPARE(address_label(), QStringLiteral("Result := <invalid>"));
        expect_prompt(QStringLiteral("Calc Expression failed (possible bad expression?)"), D::kExpressionBox);
    }

    void theWindowStaysUsableWhileAnEvaluationWaits() {
        // The answer comes late; meanwhile another button is clicked and posts.
        posted_->answer = [this](const RequestRecord& record) {
            if (record.command != DBG_CALC_EXPRESSION) return;
            posted_->Later([this] { click(D::kRunStatusButton); });
            posted_->AnswerValue({{VTT_int, 42, 0}}, 50);
        };
        type(D::kExpressionBox, QStringLiteral("40 + 2"));
        click(D::kCalcButton);
        const std::vector<uint32_t> expected = {DBG_CALC_EXPRESSION, DBG_STATUS};
        QCOMPARE(posted_->codes(), expected);
        QCOMPARE(address_label(), QStringLiteral("Addr := 0x0000002A"));
    }

    // A second request that waits, made while the first one waits (by the
    // mouse, the keyboard or an assistive tool's press, which is no input
    // event): each gets its own answer, and the breakpoint list survives.
    void aSecondWaitingRequestLeavesTheFirstOneAlone_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("mouse") << "mouse";
        QTest::newRow("keyboard") << "keyboard";
        QTest::newRow("assistive press") << "assistive";
    }
    void aSecondWaitingRequestLeavesTheFirstOneAlone() {
        QFETCH(QString, how);
        BreakpointStore ide;
        posted_->answer = [this, &ide](const RequestRecord& record) { ide.Answer(*posted_, page_.get(), record); };
        type(D::kBreakpointExpressionBox, QStringLiteral("main"));
        click(D::kCreateBreakpointButton);
        QCOMPARE(lines().size(), 1);

        auto* enumerate = page_->ControlAs<QPushButton>(D::kEnumBreakpointsButton);
        posted_->answer = [&](const RequestRecord& record) {
            if (record.command == DBG_CALC_EXPRESSION) {
                ide.DelayNextEnumeration(200);
                // Enum Breakpoints pressed while CalcExpr. waits; CalcExpr.'s
                // answer comes while the enumeration waits.
                posted_->Later([&] {
                    if (how == QLatin1String("mouse")) {
                        QTest::mouseClick(enumerate, Qt::LeftButton);
                    } else if (how == QLatin1String("keyboard")) {
                        enumerate->setFocus();
                        QTest::keyClick(enumerate, Qt::Key_Space);
                    } else {
                        QAccessible::queryAccessibleInterface(enumerate)->actionInterface()->doAction(
                            QAccessibleActionInterface::pressAction());
                    }
                });
                posted_->AnswerValue({{VTT_int, 7, 0}}, 150);
                return;
            }
            ide.Answer(*posted_, page_.get(), record);
        };
        type(D::kExpressionBox, QStringLiteral("3 + 4"));
        click(D::kCalcButton);
        QCOMPARE(posted_->codes().back(), uint32_t(DBG_ENUMERATE_BP));
        QCOMPARE(address_label(), QStringLiteral("Addr := 0x00000007"));
        QCOMPARE(lines().size(), 1);
        QVERIFY(page_->Breakpoints().IsValid());
    }

    void readVtrNeedsAName() {
        click(D::kReadRegisterButton);
        expect_prompt(QStringLiteral("No VTR name specified"), D::kRegisterNameBox);
        type(D::kRegisterNameBox, QStringLiteral("PORTA"));
        click(D::kReadRegisterButton);
        QCOMPARE(Data(posted_->records.at(0)),
                 Data(std::get<RequestRecord>(register_get_request(-1, QStringLiteral("PORTA")))));
    }

    void writeVtrEvaluatesTheValueFirst() {
        click(D::kWriteRegisterButton);
        expect_prompt(QStringLiteral("VTR value not specified or invalid"), D::kRegisterValueBox);

        // A value but no name: evaluated, then refused; nothing is set.
        posted_->answer = [this](const RequestRecord&) { posted_->AnswerValue({{VTT_int, 0x1234, 0}}); };
        type(D::kRegisterValueBox, QStringLiteral("0x1234"));
        click(D::kWriteRegisterButton);
        expect_prompt(QStringLiteral("No VTR name specified"), D::kRegisterNameBox);
        QCOMPARE(posted_->codes(), std::vector<uint32_t>{DBG_CALC_EXPRESSION});
        QCOMPARE(Data(posted_->records[0]),
                 Data(std::get<RequestRecord>(register_value_request(-1, QStringLiteral("0x1234")))));

        type(D::kRegisterNameBox, QStringLiteral("PORTB"));
        click(D::kWriteRegisterButton);
        const std::vector<uint32_t> expected = {DBG_CALC_EXPRESSION, DBG_CALC_EXPRESSION, DBG_VTR_SET};
        QCOMPARE(posted_->codes(), expected);
        QCOMPARE(
            Data(posted_->records[2]),
            Data(std::get<RequestRecord>(register_set_request(-1, QStringLiteral("PORTB"), {{VTT_int, 0x1234, 0}}))));
        QVERIFY(!page_->Address().IsSet());  // the register's value does not touch the address
        QCOMPARE(address_label(), QStringLiteral("MemAddr := <invalid>"));

        posted_->answer = [this](const RequestRecord&) { posted_->AnswerFailed(); };
        click(D::kWriteRegisterButton);
        expect_prompt(QStringLiteral("Calc Expression failed (possible VTR value invalid?)"), D::kRegisterValueBox);
        QCOMPARE(posted_->records.size(), size_t(4));
    }

    void createBreakpointValidation_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("accessSize");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        QTest::newRow("no expression") << "  " << 0 << ""
                                       << ""
                                       << "Breakpoint expression required!" << int(D::kBreakpointExpressionBox);
        QTest::newRow("read, no size") << "blinks" << 1 << ""
                                       << ""
                                       << "Access size required!" << int(D::kAccessSizeBox);
        // Pasted past the digits-only fields' filter.
        QTest::newRow("write, bad size") << "blinks" << 2 << "x4"
                                         << ""
                                         << "Invalid Access size!" << int(D::kAccessSizeBox);
        QTest::newRow("bad count") << "main" << 0 << ""
                                   << "x"
                                   << "Invalid Count!" << int(D::kCountBox);
    }
    void createBreakpointValidation() {
        QFETCH(QString, expression);
        QFETCH(int, type);
        QFETCH(QString, accessSize);
        QFETCH(QString, count);
        QFETCH(int, focus);
        QFETCH(QString, message);
        this->type(D::kBreakpointExpressionBox, expression);
        page_->ControlAs<QComboBox>(D::kBreakpointTypeList)->setCurrentIndex(type);
        this->type(D::kAccessSizeBox, accessSize);
        this->type(D::kCountBox, count);
        click(D::kCreateBreakpointButton);
        expect_prompt(message, focus);
        QVERIFY(posted_->records.empty());
    }

    void theAccessSizeAndCountFieldsTakeDigitsOnly() {
        QTest::keyClicks(page_->Control(D::kCountBox), QStringLiteral("1a2 3"));
        QCOMPARE(page_->ControlAs<QLineEdit>(D::kCountBox)->text(), QStringLiteral("123"));
        QTest::keyClicks(page_->Control(D::kAccessSizeBox), QStringLiteral("12345678901234"));
        QCOMPARE(page_->ControlAs<QLineEdit>(D::kAccessSizeBox)->text(), QStringLiteral("123456789012"));
    }

    void breakpointsAreListedAfterEveryChange() {
        BreakpointStore ide;
        posted_->answer = [this, &ide](const RequestRecord& record) { ide.Answer(*posted_, page_.get(), record); };
        type(D::kBreakpointExpressionBox, QStringLiteral("main.c:23"));
        type(D::kCountBox, QStringLiteral("2"));
        click(D::kCreateBreakpointButton);
        QCOMPARE(posted_->codes(), (std::vector<uint32_t>{DBG_CREATE_BP, DBG_ENUMERATE_BP}));
        BreakpointFields fields{QStringLiteral("main.c:23"), 0, {}, QStringLiteral("2"), {}};
        QCOMPARE(Data(posted_->records[0]), Data(std::get<RequestRecord>(breakpoint_request(-1, fields))));
        QCOMPARE(lines(),
                 QStringList{QStringLiteral("000: Exec, enabled, A=0x00000104, C=2, t=00000001, Expr: main.c:23")});
        QCOMPARE(selected(), -1);  // nothing was selected before
        QCOMPARE(buttons(), QStringLiteral("000"));

        page_->ControlAs<QComboBox>(D::kBreakpointTypeList)->setCurrentIndex(2);
        type(D::kBreakpointExpressionBox, QStringLiteral("blinks"));
        type(D::kAccessSizeBox, QStringLiteral("4"));
        type(D::kCountBox, QString());
        click(D::kCreateBreakpointButton);
        type(D::kBreakpointExpressionBox, QStringLiteral("led_toggle"));
        click(D::kCreateBreakpointButton);
        QCOMPARE(lines().size(), 3);
        QCOMPARE(lines()[1], QStringLiteral("001: Write, enabled, A=0x00000108, C=1, t=00000002, Expr: blinks"));

        // A selection sets the buttons; disabling keeps the line selected.
        list()->setCurrentRow(1);
        QCOMPARE(buttons(), QStringLiteral("011"));
        click(D::kDisableBreakpointButton);
        QCOMPARE(Data(posted_->records[posted_->records.size() - 2]),
                 Data(breakpoint_change_request(-1, CHG_DISABLEBP, 2)));
        QCOMPARE(lines()[1], QStringLiteral("001: Write, disabled, A=0x00000108, C=1, t=00000002, Expr: blinks"));
        QCOMPARE(selected(), 1);
        QCOMPARE(buttons(), QStringLiteral("101"));
        click(D::kEnableBreakpointButton);
        QVERIFY(lines()[1].contains(QStringLiteral(", enabled,")));
        QCOMPARE(buttons(), QStringLiteral("011"));

        // Deleting the last of three selects the new last line.
        list()->setCurrentRow(2);
        click(D::kDeleteBreakpointButton);
        QCOMPARE(Data(posted_->records[posted_->records.size() - 2]),
                 Data(breakpoint_change_request(-1, CHG_KILLBP, 3)));
        QCOMPARE(lines().size(), 2);
        QCOMPARE(selected(), 1);

        // Without a selection a refresh leaves none; the buttons go with it.
        list()->clearSelection();
        QCOMPARE(prompts_->beeps, 1);  // the selection change to none beeps
        QCOMPARE(buttons(), QStringLiteral("000"));
        click(D::kEnumBreakpointsButton);
        QCOMPARE(lines().size(), 2);
        QCOMPARE(selected(), -1);
        QCOMPARE(buttons(), QStringLiteral("000"));
        QCOMPARE(prompts_->beeps, 1);  // a refresh does not beep

        // A create that fails does not end the refresh's wait: the refresh
        // waits for its own enumeration, which shows the list unchanged.
        ide.failCreate = true;
        type(D::kBreakpointExpressionBox, QStringLiteral("nowhere"));
        click(D::kCreateBreakpointButton);
        QCOMPARE(lines().size(), 2);
        QVERIFY(prompts_->shown.empty());
    }

    void aRefreshThatCannotBePostedEmptiesTheList() {
        BreakpointStore ide;
        posted_->answer = [this, &ide](const RequestRecord& record) { ide.Answer(*posted_, page_.get(), record); };
        type(D::kBreakpointExpressionBox, QStringLiteral("main"));
        click(D::kCreateBreakpointButton);
        list()->setCurrentRow(0);
        posted_->accept = false;
        click(D::kEnumBreakpointsButton);
        QCOMPARE(list()->count(), 0);
        QVERIFY(!page_->Breakpoints().IsValid());
        QCOMPARE(buttons(), QStringLiteral("000"));
    }
};

QTEST_MAIN(DebugPageTest)
#include "debug_page_test.moc"
