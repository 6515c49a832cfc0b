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
        // Words are read at the offsets of the create record: type at 0, count at 4, expression
        // length at 12 and the expression text from 20. The access size at 8 is not kept, so no
        // listed line can show it. A create that succeeds is only stored; it is the enumeration
        // the page posts next that makes it visible.
        if (record.command == DBG_CREATE_BP) {
            if (fail_create) {
                // Cleared before answering, so exactly one create fails and the next one is stored
                // as usual.
                fail_create = false;
                posted.AnswerFailed();
                enumeration_delay_ms_ = 50;  // the command thread gets to the enumeration later
                return;
            }
            BKRSP bp{};
            bp.eType = read_word(record, 0);
            bp.nCount = read_word(record, 4);
            bp.bEnabled = 1;
            // Ticks start at 1 and are not reused after a deletion, so a tick names one breakpoint
            // for the life of the store. The address follows from it: tick 1 gives 0x104, tick 2
            // gives 0x108.
            bp.nTickMark = ++tick_;
            bp.nAddress = 0x100 + 4 * tick_;
            bp.nExprLen = read_word(record, 12);
            // The length sent counts the terminating zero, so "main" arrives as 5 bytes. The copy
            // is bounded by the field, and bp was zeroed above, so the rest of it stays zero.
            std::memcpy(bp.szExpr, record.data + 20, std::min<size_t>(bp.nExprLen, sizeof bp.szExpr));
            list_.push_back(bp);
        } else if (record.command == DBG_CHANGE_BP) {
            const uint32_t change = read_word(record, 0), tick = read_word(record, 4);
            // The breakpoint is found by its tick, not by its line in the list, since lines move
            // up when an earlier one is deleted. A tick that is not found changes nothing.
            for (size_t i = 0; i < list_.size(); ++i) {
                if (list_[i].nTickMark != tick) continue;
                if (change == CHG_KILLBP) {
                    // Erasing shifts the later elements down, so the loop must end right after it,
                    // as the break below does.
                    list_.erase(list_.begin() + qsizetype(i));
                } else {
                    // Whatever is neither a kill nor an enable counts as a disable.
                    list_[i].bEnabled = change == CHG_ENABLEBP;
                }
                break;
            }
        } else if (record.command == DBG_ENUMERATE_BP) {
            // Shared with the lambda below, because the answer runs after this method has returned
            // and a local block would be gone by then.
            auto block = std::make_shared<BreakpointListBlock>();
            // Zeroes the count that the next loop increments as well as the records it does not
            // fill.
            std::memset(block.get(), 0, sizeof *block);
            for (const BKRSP& bp : list_) std::memcpy(block->records[block->count++], &bp, sizeof bp);
            // Takes the delay and resets it in one step, so a delay set by a failed create or by
            // DelayNextEnumeration applies to one enumeration only.
            const int delay = std::exchange(enumeration_delay_ms_, 0);
            // The list is queued ahead of the completion and with the same delay, so that the page
            // is given its lines before its request is reported as done.
            posted.Later([page, block] { page->ShowBreakpointList(*block); }, delay);
            posted.AnswerDone(delay);
        }
    }
    bool fail_create = false;
    // The next enumeration's answer comes that much later.
    void DelayNextEnumeration(int ms) { enumeration_delay_ms_ = ms; }

  private:
    // Kept in order of creation, which is the order the page's lines are checked against.
    std::vector<BKRSP> list_;
    // The last tick given out; 0 while nothing has been created.
    uint32_t tick_ = 0;
    // Milliseconds for the next enumeration only; 0 answers without extra delay.
    int enumeration_delay_ms_ = 0;
};
}  // namespace

// Drives a real page against a scripted queue. A test puts its reply logic in posted_->answer,
// clicks, and then compares the posted records, the widgets and the recorded prompts. Results are
// checked straight after Click, so a click that has to wait for an answer must not return before
// that answer has been handled.
class DebugPageTest : public QObject {
    Q_OBJECT
    PageContext context_;
    // Declared after context_, which the page is built on, so the context outlives it even without
    // cleanup().
    std::unique_ptr<CDebugDlg> page_;
    std::unique_ptr<PostedRequests> posted_;
    std::unique_ptr<Prompts> prompts_;

    // setText() does not pass through a line edit's validator, which is how texts such as "x4"
    // reach fields that refuse them from the keyboard.
    void Type(int id, const QString& text) { page_->ControlAs<QLineEdit>(id)->setText(text); }
    // click() does nothing on a disabled button, so a click that posts no record may simply mean
    // that the button was off.
    void Click(int id) { page_->ControlAs<QPushButton>(id)->click(); }
    QString AddressLabel() const { return page_->ControlAs<QLabel>(D::kAddressLabel)->text(); }
    QListWidget* List() const { return page_->ControlAs<QListWidget>(D::kBreakpointList); }
    QStringList Lines() const {
        QStringList texts;
        for (int i = 0; i < List()->count(); ++i) texts << List()->item(i)->text();
        return texts;
    }
    // Gives the selected row or -1. It asks for the selected items instead of the current row,
    // because clearSelection() removes the selection but leaves the current item where it was.
    int Selected() const {
        const auto items = List()->selectedItems();
        return items.isEmpty() ? -1 : List()->row(items.first());
    }
    // Enable, Disable, Delete usable.
    QString Buttons() const {
        // One digit for each button in the order of the loop: "011" is an enabled breakpoint,
        // which can be disabled or deleted, and "101" a disabled one.
        QString s;
        for (int id : {D::kEnableBreakpointButton, D::kDisableBreakpointButton, D::kDeleteBreakpointButton})
            s += page_->Control(id)->isEnabled() ? '1' : '0';
        return s;
    }
    // Runs one evaluation from typing to answer. The scripted reply gives the same value to
    // whatever is posted during the click and is removed afterwards, so later clicks in the test
    // are recorded without a reply.
    void Evaluate(const QString& expression, ExpressionValueBlock value) {
        posted_->answer = [this, value](const RequestRecord&) { posted_->AnswerValue(value); };
        Type(D::kExpressionBox, expression);
        Click(D::kCalcButton);
        posted_->answer = {};
    }
    // Expects exactly one prompt since the last call, with a single beep before it. The record is
    // emptied at the end, so a test can call this once for each refusal. The focus is read from
    // the page, which remembers its focused child even when the window is not the active one.
    void ExpectPrompt(const QString& text, int focus) {
        QCOMPARE(prompts_->shown.size(), size_t(1));
        QCOMPARE(prompts_->shown[0].text, text);
        QCOMPARE(prompts_->shown[0].beeps_before, 1);
        QCOMPARE(page_->focusWidget(), page_->Control(focus));
        prompts_->shown.clear();
        prompts_->beeps = 0;
    }

  private slots:
    void init() {
        // Made before the stand-in queue exists: the first refresh cannot be posted.
        page_ = std::make_unique<CDebugDlg>(nullptr, context_.context);
        // The page is created and shown before a queue exists, so the records each test sees start
        // with its own first click and records.at(0) is that click's request.
        page_->Create();
        page_->show();
        posted_ = std::make_unique<PostedRequests>(context_.context);
        prompts_ = std::make_unique<Prompts>();
    }
    void cleanup() {
        // Taken down in the reverse order of init(). Without the resets, the assignment in init()
        // would build the new page while the old one still existed on the same context.
        prompts_.reset();
        posted_.reset();
        page_.reset();
    }

    void AtStartNothingIsSetAndTheListIsEmpty() {
        // This text differs from the "Result := <invalid>" of a failed evaluation, so the label
        // tells "nothing evaluated yet" from "evaluation failed".
        QCOMPARE(AddressLabel(), QStringLiteral("MemAddr := <invalid>"));
        QVERIFY(!page_->Address().IsSet());
        QCOMPARE(List()->count(), 0);
        QCOMPARE(Buttons(), QStringLiteral("000"));
        for (int id : {D::kCyclesButton, D::kIntervalButton, D::kSendTestButton, D::kGetSerOutButton, D::kMemberBox,
                       D::kEnumMemberButton}) {
            QVERIFY2(!page_->Control(id)->isEnabled(), qPrintable(QString::number(id)));
        }
        // The doubled ampersand is Qt's escape for a visible one; text() returns it unescaped,
        // while the button shows "Cycles & Time".
        QCOMPARE(page_->ControlAs<QPushButton>(D::kCyclesButton)->text(), QStringLiteral("Cycles && Time"));
        auto* types = page_->ControlAs<QComboBox>(D::kBreakpointTypeList);
        QCOMPARE(types->count(), 4);
        QCOMPARE(types->currentText(), QStringLiteral("Execution"));
        QCOMPARE(prompts_->beeps, 0);
    }

    void PlainButtonsPostTheirCommand() {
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
        // The record is checked after each click, so a button wired to a neighbour's command is
        // caught at its own row. Length 0 means that the command goes out without data.
        for (const auto& [id, code] : buttons) {
            Click(id);
            QCOMPARE(posted_->records.back().command, code);
            QCOMPARE(posted_->records.back().length, 0u);
        }
        Click(D::kEnumStackButton);
        Click(D::kEnumRegistersButton);
        Click(D::kEnumRegisterValuesButton);
        // The three enumerations are the last records in click order. Registers and register
        // values share one command and differ only in the flags word, 0 against 1, so it is the
        // data that tells them apart.
        const size_t n = posted_->records.size();
        QCOMPARE(data(posted_->records[n - 3]), data(enumeration_request(DBG_ENUM_STACK, -1, 1)));
        QCOMPARE(data(posted_->records[n - 2]), data(enumeration_request(DBG_ENUM_VTR, -1, 0)));
        QCOMPARE(data(posted_->records[n - 1]), data(enumeration_request(DBG_ENUM_VTR, -1, 1)));
        QCOMPARE(posted_->records[n - 1].command, uint32_t(DBG_ENUM_VTR));
    }

    void CalcExprValidation() {
        // Moves the focus away first; otherwise the check that the prompt puts it on the
        // expression box could pass without the page doing anything.
        page_->Control(D::kRegisterNameBox)->setFocus();
        Click(D::kCalcButton);
        ExpectPrompt(QStringLiteral("Bad or missing Expression"), D::kExpressionBox);
        // The refusal comes before posting, so the queue stays untouched.
        QVERIFY(posted_->records.empty());
    }

    void ASuccessfulEvaluationSetsTheAddress() {
        // The value block holds a type, the low word and the high word. The label shows the low
        // word only, while the page's address keeps both.
        Evaluate(QStringLiteral("&blinks"), {{VTT_ptr, 0x20000004u, 0x00000001u}});
        QCOMPARE(data(posted_->records.at(0)),
                 data(std::get<RequestRecord>(expression_request(-1, QStringLiteral("&blinks")))));
        QCOMPARE(AddressLabel(), QStringLiteral("Addr := 0x20000004"));
        QCOMPARE(page_->Address().low, 0x20000004u);
        QCOMPARE(page_->Address().high, 1u);
        QVERIFY(prompts_->shown.empty());

        // Read and Write use the low word, Map File/Line and Asm/Hll Code both.
        for (int id : {D::kReadMemoryButton, D::kWriteMemoryButton, D::kFileLineButton, D::kShowCodeButton}) Click(id);
        // The high word is 1, not 0, so that a request which should drop it differs from one which
        // should carry it.
        const MemoryAddress address{0x20000004u, 1u};
        const DebugRequest expected[] = {memory_read_request(-1, address), memory_write_request(-1, address),
                                         file_line_request(-1, address), show_code_request(-1, address)};
        // Record 0 is the evaluation, hence 1 + i. The expected requests must stand in the order
        // in which the buttons were clicked.
        for (size_t i = 0; i < 4; ++i) {
            const RequestRecord& want = std::get<RequestRecord>(expected[i]);
            QCOMPARE(posted_->records.at(1 + i).command, want.command);
            QCOMPARE(data(posted_->records.at(1 + i)), data(want));
        }
    }

    void AllOnesLeaveTheAddressNotSet() {
        // Both words all ones is also the value that marks an address as not set. The evaluation
        // itself succeeds and its low word is shown, yet the address commands refuse it
        // afterwards.
        Evaluate(QStringLiteral("-1LL"), {{VTT_int64, 0xFFFFFFFFu, 0xFFFFFFFFu}});
        QCOMPARE(AddressLabel(), QStringLiteral("Addr := 0xFFFFFFFF"));
        Click(D::kReadMemoryButton);
        ExpectPrompt(QStringLiteral("Memory Address not set"), D::kExpressionBox);
    }

    void AFailedEvaluationClearsTheAddress() {
        // Sets a valid address first, so that the refusals below come from the failure having
        // cleared it and not from the initial state.
        Evaluate(QStringLiteral("main"), {{VTT_func, 0x104u, 0}});
        QCOMPARE(AddressLabel(), QStringLiteral("Addr := 0x00000104"));
        posted_->answer = [this](const RequestRecord&) { posted_->AnswerFailed(); };
        Type(D::kExpressionBox, QStringLiteral("no_such_name"));
        Click(D::kCalcButton);
        QCOMPARE(AddressLabel(), QStringLiteral("Result := <invalid>"));
        ExpectPrompt(QStringLiteral("Calc Expression failed (possible bad expression?)"), D::kExpressionBox);
        for (int id : {D::kReadMemoryButton, D::kWriteMemoryButton, D::kFileLineButton, D::kShowCodeButton}) {
            // Calc takes the focus before each click, so every round has to move it back to the
            // expression box.
            page_->Control(D::kCalcButton)->setFocus();
            Click(id);
            ExpectPrompt(QStringLiteral("Memory Address not set"), D::kExpressionBox);
        }
        // Just the two evaluations were posted; the four refused address buttons added nothing.
        QCOMPARE(posted_->records.size(), size_t(2));
    }

    void AnEvaluationThatCannotBePostedFails() {
        // With the queue refusing requests no answer can ever come, so the page has to report the
        // failure at once instead of waiting for one.
        posted_->accept = false;
        Type(D::kExpressionBox, QStringLiteral("1"));
        Click(D::kCalcButton);
        QCOMPARE(AddressLabel(), QStringLiteral("Result := <invalid>"));
        ExpectPrompt(QStringLiteral("Calc Expression failed (possible bad expression?)"), D::kExpressionBox);
    }

    void TheWindowStaysUsableWhileAnEvaluationWaits() {
        // The answer comes late; meanwhile another button is clicked and posts.
        posted_->answer = [this](const RequestRecord& record) {
            // The status request posted by the click below arrives here too. Without this test it
            // would schedule another click, and so on without end.
            if (record.command != DBG_CALC_EXPRESSION) return;
            // Queued without a delay, so the click falls inside the 50 ms in which the evaluation
            // is still waiting.
            posted_->Later([this] { Click(D::kRunStatusButton); });
            posted_->AnswerValue({{VTT_int, 42, 0}}, 50);
        };
        Type(D::kExpressionBox, QStringLiteral("40 + 2"));
        Click(D::kCalcButton);
        const std::vector<uint32_t> expected = {DBG_CALC_EXPRESSION, DBG_STATUS};
        // The status request is already recorded when the Calc click returns, so it was posted
        // during the wait.
        QCOMPARE(posted_->Codes(), expected);
        QCOMPARE(AddressLabel(), QStringLiteral("Addr := 0x0000002A"));
    }

    // A second request that waits, made while the first one waits (by the
    // mouse, the keyboard or an assistive tool's press, which is no input
    // event): each gets its own answer, and the breakpoint list survives.
    void ASecondWaitingRequestLeavesTheFirstOneAlone_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("mouse") << "mouse";
        QTest::newRow("keyboard") << "keyboard";
        QTest::newRow("assistive press") << "assistive";
    }
    void ASecondWaitingRequestLeavesTheFirstOneAlone() {
        QFETCH(QString, how);
        BreakpointStore ide;
        posted_->answer = [this, &ide](const RequestRecord& record) { ide.Answer(*posted_, page_.get(), record); };
        // One breakpoint is created first, so that a list lost or emptied by the overlapping waits
        // would be noticed.
        Type(D::kBreakpointExpressionBox, QStringLiteral("main"));
        Click(D::kCreateBreakpointButton);
        QCOMPARE(Lines().size(), 1);

        auto* enumerate = page_->ControlAs<QPushButton>(D::kEnumBreakpointsButton);
        posted_->answer = [&](const RequestRecord& record) {
            if (record.command == DBG_CALC_EXPRESSION) {
                // The delays make the waits overlap: the evaluation is answered after 150 ms,
                // while the enumeration started inside its wait needs 200 ms. The first answer
                // therefore arrives during the second wait and must be kept for the request it
                // belongs to.
                ide.DelayNextEnumeration(200);
                // Enum Breakpoints pressed while CalcExpr. waits; CalcExpr.'s
                // answer comes while the enumeration waits.
                posted_->Later([&] {
                    if (how == QLatin1String("mouse")) {
                        QTest::mouseClick(enumerate, Qt::LeftButton);
                    } else if (how == QLatin1String("keyboard")) {
                        // The key event goes straight to the button, where Space acts as a press;
                        // the focus is set as a user tabbing to it would have it.
                        enumerate->setFocus();
                        QTest::keyClick(enumerate, Qt::Key_Space);
                    } else {
                        // Calls the button's press action directly, so protection that only
                        // filters mouse and key events would not see this press.
                        QAccessible::queryAccessibleInterface(enumerate)->actionInterface()->doAction(
                            QAccessibleActionInterface::pressAction());
                    }
                });
                posted_->AnswerValue({{VTT_int, 7, 0}}, 150);
                return;
            }
            ide.Answer(*posted_, page_.get(), record);
        };
        Type(D::kExpressionBox, QStringLiteral("3 + 4"));
        Click(D::kCalcButton);
        // The enumeration being the last code shows that the press took effect during the wait
        // instead of being swallowed.
        QCOMPARE(posted_->Codes().back(), uint32_t(DBG_ENUMERATE_BP));
        QCOMPARE(AddressLabel(), QStringLiteral("Addr := 0x00000007"));
        QCOMPARE(Lines().size(), 1);
        QVERIFY(page_->Breakpoints().IsValid());
    }

    void ReadVtrNeedsAName() {
        // The name box is still empty here. This click is refused without posting, which is why
        // the accepted request further down is record 0.
        Click(D::kReadRegisterButton);
        ExpectPrompt(QStringLiteral("No VTR name specified"), D::kRegisterNameBox);
        Type(D::kRegisterNameBox, QStringLiteral("PORTA"));
        Click(D::kReadRegisterButton);
        QCOMPARE(data(posted_->records.at(0)),
                 data(std::get<RequestRecord>(register_get_request(-1, QStringLiteral("PORTA")))));
    }

    void WriteVtrEvaluatesTheValueFirst() {
        // An empty value is refused before anything is evaluated, so no record precedes the
        // evaluation checked below.
        Click(D::kWriteRegisterButton);
        ExpectPrompt(QStringLiteral("VTR value not specified or invalid"), D::kRegisterValueBox);

        // A value but no name: evaluated, then refused; nothing is set.
        posted_->answer = [this](const RequestRecord&) { posted_->AnswerValue({{VTT_int, 0x1234, 0}}); };
        Type(D::kRegisterValueBox, QStringLiteral("0x1234"));
        Click(D::kWriteRegisterButton);
        ExpectPrompt(QStringLiteral("No VTR name specified"), D::kRegisterNameBox);
        // The name is checked only after the value has been evaluated, so the refused write still
        // leaves one evaluation and no set request.
        QCOMPARE(posted_->Codes(), std::vector<uint32_t>{DBG_CALC_EXPRESSION});
        QCOMPARE(data(posted_->records[0]),
                 data(std::get<RequestRecord>(register_value_request(-1, QStringLiteral("0x1234")))));

        Type(D::kRegisterNameBox, QStringLiteral("PORTB"));
        Click(D::kWriteRegisterButton);
        // The second write evaluates the value again instead of reusing the earlier result, so the
        // set request is the third record.
        const std::vector<uint32_t> expected = {DBG_CALC_EXPRESSION, DBG_CALC_EXPRESSION, DBG_VTR_SET};
        QCOMPARE(posted_->Codes(), expected);
        // The set request carries the evaluated value block, not the text typed into the value
        // box.
        QCOMPARE(
            data(posted_->records[2]),
            data(std::get<RequestRecord>(register_set_request(-1, QStringLiteral("PORTB"), {{VTT_int, 0x1234, 0}}))));
        QVERIFY(!page_->Address().IsSet());  // the register's value does not touch the address
        QCOMPARE(AddressLabel(), QStringLiteral("MemAddr := <invalid>"));

        posted_->answer = [this](const RequestRecord&) { posted_->AnswerFailed(); };
        Click(D::kWriteRegisterButton);
        ExpectPrompt(QStringLiteral("Calc Expression failed (possible VTR value invalid?)"), D::kRegisterValueBox);
        // The fourth record is the failed evaluation; no set request follows it.
        QCOMPARE(posted_->records.size(), size_t(4));
    }

    void CreateBreakpointValidation_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("accessSize");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        // Each row spoils one field and leaves the others acceptable, so the message and the focus
        // can only come from that field. Type 0 is execution, which needs no access size; types 1
        // and 2 do.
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
    void CreateBreakpointValidation() {
        QFETCH(QString, expression);
        QFETCH(int, type);
        QFETCH(QString, accessSize);
        QFETCH(QString, count);
        QFETCH(int, focus);
        QFETCH(QString, message);
        this->Type(D::kBreakpointExpressionBox, expression);
        page_->ControlAs<QComboBox>(D::kBreakpointTypeList)->setCurrentIndex(type);
        this->Type(D::kAccessSizeBox, accessSize);
        this->Type(D::kCountBox, count);
        Click(D::kCreateBreakpointButton);
        ExpectPrompt(message, focus);
        // All fields are checked before the request is posted, so a refused breakpoint triggers
        // neither a create nor a refresh.
        QVERIFY(posted_->records.empty());
    }

    void TheAccessSizeAndCountFieldsTakeDigitsOnly() {
        // Real key events pass through the field's filter one by one: the letter and the blank are
        // dropped and "1a2 3" becomes "123".
        QTest::keyClicks(page_->Control(D::kCountBox), QStringLiteral("1a2 3"));
        QCOMPARE(page_->ControlAs<QLineEdit>(D::kCountBox)->text(), QStringLiteral("123"));
        // Fourteen digits are typed and the first twelve stay, so the field also limits the
        // length.
        QTest::keyClicks(page_->Control(D::kAccessSizeBox), QStringLiteral("12345678901234"));
        QCOMPARE(page_->ControlAs<QLineEdit>(D::kAccessSizeBox)->text(), QStringLiteral("123456789012"));
    }

    void BreakpointsAreListedAfterEveryChange() {
        BreakpointStore ide;
        posted_->answer = [this, &ide](const RequestRecord& record) { ide.Answer(*posted_, page_.get(), record); };
        Type(D::kBreakpointExpressionBox, QStringLiteral("main.c:23"));
        Type(D::kCountBox, QStringLiteral("2"));
        Click(D::kCreateBreakpointButton);
        // One click posts both: the page asks for the list itself after a create.
        QCOMPARE(posted_->Codes(), (std::vector<uint32_t>{DBG_CREATE_BP, DBG_ENUMERATE_BP}));
        // The same fields as typed above: expression, type index, access size, count and command.
        BreakpointFields fields{QStringLiteral("main.c:23"), 0, {}, QStringLiteral("2"), {}};
        QCOMPARE(data(posted_->records[0]), data(std::get<RequestRecord>(breakpoint_request(-1, fields))));
        QCOMPARE(Lines(),
                 QStringList{QStringLiteral("000: Exec, enabled, A=0x00000104, C=2, t=00000001, Expr: main.c:23")});
        QCOMPARE(Selected(), -1);  // nothing was selected before
        QCOMPARE(Buttons(), QStringLiteral("000"));

        page_->ControlAs<QComboBox>(D::kBreakpointTypeList)->setCurrentIndex(2);
        Type(D::kBreakpointExpressionBox, QStringLiteral("blinks"));
        Type(D::kAccessSizeBox, QStringLiteral("4"));
        Type(D::kCountBox, QString());
        Click(D::kCreateBreakpointButton);
        // The type and size boxes still hold Write and 4 from the previous create, so this one
        // passes validation without setting them again.
        Type(D::kBreakpointExpressionBox, QStringLiteral("led_toggle"));
        Click(D::kCreateBreakpointButton);
        QCOMPARE(Lines().size(), 3);
        // The count box was emptied, and an empty count becomes 1. This is the second create,
        // hence tick 2 and address 0x108.
        QCOMPARE(Lines()[1], QStringLiteral("001: Write, enabled, A=0x00000108, C=1, t=00000002, Expr: blinks"));

        // A selection sets the buttons; disabling keeps the line selected.
        List()->setCurrentRow(1);
        QCOMPARE(Buttons(), QStringLiteral("011"));
        Click(D::kDisableBreakpointButton);
        // The change is the last record but one, since the refresh posts its enumeration after it.
        // It names tick 2, not row 1.
        QCOMPARE(data(posted_->records[posted_->records.size() - 2]),
                 data(breakpoint_change_request(-1, CHG_DISABLEBP, 2)));
        QCOMPARE(Lines()[1], QStringLiteral("001: Write, disabled, A=0x00000108, C=1, t=00000002, Expr: blinks"));
        QCOMPARE(Selected(), 1);
        QCOMPARE(Buttons(), QStringLiteral("101"));
        // Works without selecting again, because the refresh after the disable restored the
        // selection.
        Click(D::kEnableBreakpointButton);
        QVERIFY(Lines()[1].contains(QStringLiteral(", enabled,")));
        QCOMPARE(Buttons(), QStringLiteral("011"));

        // Deleting the last of three selects the new last line.
        List()->setCurrentRow(2);
        Click(D::kDeleteBreakpointButton);
        // Row 2 holds the third breakpoint, so tick 3 is sent.
        QCOMPARE(data(posted_->records[posted_->records.size() - 2]),
                 data(breakpoint_change_request(-1, CHG_KILLBP, 3)));
        QCOMPARE(Lines().size(), 2);
        // Row 2 no longer exists after the delete, so the selection falls back to the last line
        // left.
        QCOMPARE(Selected(), 1);

        // Without a selection a refresh leaves none; the buttons go with it.
        List()->clearSelection();
        QCOMPARE(prompts_->beeps, 1);  // the selection change to none beeps
        QCOMPARE(Buttons(), QStringLiteral("000"));
        Click(D::kEnumBreakpointsButton);
        QCOMPARE(Lines().size(), 2);
        QCOMPARE(Selected(), -1);
        QCOMPARE(Buttons(), QStringLiteral("000"));
        QCOMPARE(prompts_->beeps, 1);  // a refresh does not beep

        // A create that fails does not end the refresh's wait: the refresh
        // waits for its own enumeration, which shows the list unchanged.
        ide.fail_create = true;
        Type(D::kBreakpointExpressionBox, QStringLiteral("nowhere"));
        Click(D::kCreateBreakpointButton);
        // The failed create makes the store delay the enumeration by 50 ms. A refresh that took
        // the create's failure for its own answer would end early, without its list.
        QCOMPARE(Lines().size(), 2);
        QVERIFY(prompts_->shown.empty());
    }

    void ARefreshThatCannotBePostedEmptiesTheList() {
        BreakpointStore ide;
        posted_->answer = [this, &ide](const RequestRecord& record) { ide.Answer(*posted_, page_.get(), record); };
        Type(D::kBreakpointExpressionBox, QStringLiteral("main"));
        Click(D::kCreateBreakpointButton);
        // Selects the line so that the buttons are on before the refresh fails; otherwise "000" at
        // the end would prove nothing.
        List()->setCurrentRow(0);
        posted_->accept = false;
        Click(D::kEnumBreakpointsButton);
        // The old line is removed, not left on show, since the page can no longer tell whether it
        // still holds.
        QCOMPARE(List()->count(), 0);
        QVERIFY(!page_->Breakpoints().IsValid());
        QCOMPARE(Buttons(), QStringLiteral("000"));
    }
};

// Creates the QApplication that the widgets need. The include below must follow the class, because
// the class and its Q_OBJECT live in this source file.
QTEST_MAIN(DebugPageTest)
#include "debug_page_test.moc"
