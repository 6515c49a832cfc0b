#include "debug_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

#include "dialog_layer/data_exchange.h"
#include "dialog_layer/message_box.h"
#include "page_support.h"

namespace rako::tester {

namespace {
using C = CDebugDlg;

constexpr ControlItem kControls[] = {
    {kNoId, ControlKind::GroupBox, "Debugger Control", 6, 2, 146, 32, kStyleNone},
    {C::kStartDebuggerButton, ControlKind::PushButton, "Start Debugger", 12, 16, 66, 14, kStyleNone},
    {C::kStopDebuggerButton, ControlKind::PushButton, "Stop Debugger", 80, 16, 66, 14, kStyleNone},

    {kNoId, ControlKind::GroupBox, "Run Infomation", 6, 36, 146, 32, kStyleNone},
    {C::kRunStatusButton, ControlKind::PushButton, "Run Status", 12, 50, 66, 14, kStyleNone},
    {C::kCyclesButton, ControlKind::PushButton, "Cycles && Time", 80, 50, 66, 14, kDisabled},

    {kNoId, ControlKind::GroupBox, "Run Control", 6, 70, 146, 83, kStyleNone},
    {C::kStartExecutionButton, ControlKind::PushButton, "Start Execution", 12, 84, 66, 14, kStyleNone},
    {C::kStopExecutionButton, ControlKind::PushButton, "Stop Execution", 80, 84, 66, 14, kStyleNone},
    {C::kStepOverButton, ControlKind::PushButton, "Step Over", 12, 101, 66, 14, kStyleNone},
    {C::kStepIntoButton, ControlKind::PushButton, "Step Into", 80, 101, 66, 14, kStyleNone},
    {C::kStepOutButton, ControlKind::PushButton, "Step Out", 12, 118, 66, 14, kStyleNone},
    {C::kStepInstructionButton, ControlKind::PushButton, "Step Instruction", 80, 118, 66, 14, kStyleNone},
    {C::kIntervalButton, ControlKind::PushButton, "Interval 1sec", 12, 135, 66, 14, kDisabled},
    {C::kResetButton, ControlKind::PushButton, "Reset", 80, 135, 66, 14, kStyleNone},

    {kNoId, ControlKind::GroupBox, "Serial IO", 6, 155, 146, 32, kStyleNone},
    {C::kSendTestButton, ControlKind::PushButton, "Send Test", 12, 169, 66, 14, kDisabled},
    {C::kGetSerOutButton, ControlKind::PushButton, "Get SerOut", 80, 169, 66, 14, kDisabled},

    {kNoId, ControlKind::GroupBox, "Memory Information", 158, 2, 234, 66, kStyleNone},
    {C::kExpressionBox, ControlKind::Edit, "", 164, 16, 166, 14, kStyleNone},
    {C::kCalcButton, ControlKind::PushButton, "CalcExpr.", 334, 16, 52, 14, kStyleNone},
    {C::kAddressLabel, ControlKind::Label, "MemAddr := <invalid>", 164, 34, 222, 12, kCentered | kSunken},
    {C::kReadMemoryButton, ControlKind::PushButton, "Read Memory", 164, 50, 53, 14, kStyleNone},
    {C::kWriteMemoryButton, ControlKind::PushButton, "Write Memory", 220, 50, 53, 14, kStyleNone},
    {C::kFileLineButton, ControlKind::PushButton, "Map File/Line", 276, 50, 53, 14, kStyleNone},
    {C::kShowCodeButton, ControlKind::PushButton, "Asm/Hll Code", 332, 50, 54, 14, kStyleNone},

    {kNoId, ControlKind::GroupBox, "Virtual Register Information", 158, 70, 234, 66, kStyleNone},
    {C::kEnumRegistersButton, ControlKind::PushButton, "Enum VTR", 164, 84, 53, 14, kStyleNone},
    {C::kEnumRegisterValuesButton, ControlKind::PushButton, "Enum VTR(v)", 220, 84, 53, 14, kStyleNone},
    {kNoId, ControlKind::Label, "VTR Name:", 164, 104, 40, 8, kStyleNone},
    {C::kRegisterNameBox, ControlKind::Edit, "", 206, 101, 116, 14, kStyleNone},
    {C::kReadRegisterButton, ControlKind::PushButton, "Read VTR", 326, 101, 60, 14, kStyleNone},
    {kNoId, ControlKind::Label, "VTR Value:", 164, 121, 40, 8, kStyleNone},
    {C::kRegisterValueBox, ControlKind::Edit, "", 206, 118, 116, 14, kStyleNone},
    {C::kWriteRegisterButton, ControlKind::PushButton, "Write VTR", 326, 118, 60, 14, kStyleNone},

    {kNoId, ControlKind::GroupBox, "Structure Member Information", 158, 138, 234, 32, kStyleNone},
    {kNoId, ControlKind::Label, "Member:", 164, 155, 40, 8, kStyleNone},
    {C::kMemberBox, ControlKind::Edit, "", 206, 152, 116, 14, kDisabled},
    {C::kEnumMemberButton, ControlKind::PushButton, "Enum Member", 326, 152, 60, 14, kDisabled},

    {kNoId, ControlKind::GroupBox, "Stack Information", 158, 172, 234, 32, kStyleNone},
    {C::kEnumStackButton, ControlKind::PushButton, "Enum Stack", 164, 186, 53, 14, kStyleNone},

    {kNoId, ControlKind::GroupBox, "Breakpoint Control", 398, 2, 261, 206, kStyleNone},
    {kNoId, ControlKind::Label, "Address Expr (required):", 404, 19, 88, 8, kStyleNone},
    {C::kBreakpointExpressionBox, ControlKind::Edit, "", 494, 16, 159, 14, kStyleNone},
    {kNoId, ControlKind::Label, "Type (required):", 404, 35, 88, 8, kStyleNone},
    {C::kBreakpointTypeList, ControlKind::DropDownCombo, "", 494, 32, 159, 14, kStyleNone},
    {kNoId, ControlKind::Label, "Access Size (optional):", 404, 51, 88, 8, kStyleNone},
    {C::kAccessSizeBox, ControlKind::Edit, "", 494, 48, 60, 14, kDigitsOnly},
    {kNoId, ControlKind::Label, "Count (optional):", 404, 67, 88, 8, kStyleNone},
    {C::kCountBox, ControlKind::Edit, "", 494, 64, 60, 14, kDigitsOnly},
    {kNoId, ControlKind::Label, "Command (optional):", 404, 83, 88, 8, kStyleNone},
    {C::kCommandBox, ControlKind::Edit, "", 494, 80, 159, 14, kStyleNone},
    {C::kCreateBreakpointButton, ControlKind::PushButton, "Create Breakpoint", 404, 98, 80, 14, kStyleNone},
    {kNoId, ControlKind::GroupBox, "Delete/Enable/Disable existing Breakpoint:", 404, 116, 249, 88, kStyleNone},
    {C::kBreakpointList, ControlKind::ListBox, "", 410, 130, 237, 53, kStyleNone},
    {C::kEnumBreakpointsButton, ControlKind::PushButton, "Enum Breakpoints", 410, 186, 70, 14, kStyleNone},
    {C::kDeleteBreakpointButton, ControlKind::PushButton, "Delete", 484, 186, 52, 14, kStyleNone},
    {C::kEnableBreakpointButton, ControlKind::PushButton, "Enable", 540, 186, 52, 14, kStyleNone},
    {C::kDisableBreakpointButton, ControlKind::PushButton, "Disable", 596, 186, 51, 14, kStyleNone},
};
constexpr DialogTemplate kLayout{kDebugTemplate, "", kPageWidth, kPageHeight, kControls};

struct FieldLimit {
    int id;
    int characters;
};
constexpr FieldLimit kFieldLimits[] = {
    {C::kRegisterNameBox, 32}, {C::kRegisterValueBox, 32}, {C::kMemberBox, 256},  {C::kBreakpointExpressionBox, 128},
    {C::kAccessSizeBox, 12},   {C::kCountBox, 12},         {C::kCommandBox, 128},
};

// The position here is the row in the drop-down list. BreakpointTypeName numbers the same types
// from 1, so Read is row 1 here but type 2 there.
constexpr const char* kBreakpointTypes[] = {"Execution", "Read", "Write", "ReadWrite"};

// Buttons that post their command with the handle alone.
struct PlainButton {
    int id;
    uint32_t code;
};
constexpr PlainButton kPlainButtons[] = {
    {C::kStartDebuggerButton, DBG_ENTER},
    {C::kStopDebuggerButton, DBG_EXIT},
    {C::kStartExecutionButton, DBG_START_EXECUTION},
    {C::kStopExecutionButton, DBG_STOP_EXECUTION},
    {C::kStepOverButton, DBG_STEP_HLL},
    {C::kStepIntoButton, DBG_STEP_INTO},
    {C::kStepOutButton, DBG_STEP_OUT},
    {C::kStepInstructionButton, DBG_STEP_INSTRUCTION},
    {C::kResetButton, DBG_RESET},
    {C::kRunStatusButton, DBG_STATUS},
    // Disabled; the command thread does not execute these.
    {C::kCyclesButton, DBG_TIME_INFO},
    {C::kGetSerOutButton, DBG_SERIAL_GET},
};

// The enumeration buttons and the flags word of their 32-byte request.
struct EnumerationButton {
    int id;
    uint32_t code;
    uint32_t flags;
};
// Both register buttons post DBG_ENUM_VTR; only the flags word tells them apart, 0 for "Enum VTR"
// and 1 for "Enum VTR(v)".
constexpr EnumerationButton kEnumerationButtons[] = {
    {C::kEnumStackButton, DBG_ENUM_STACK, 1},
    {C::kEnumRegistersButton, DBG_ENUM_VTR, 0},
    {C::kEnumRegisterValuesButton, DBG_ENUM_VTR, 1},
};

int control_for(DebugField field) {
    switch (field) {
        case DebugField::Expression:
            return C::kExpressionBox;
        case DebugField::RegisterName:
            return C::kRegisterNameBox;
        case DebugField::RegisterValue:
            return C::kRegisterValueBox;
        case DebugField::BreakpointExpression:
            return C::kBreakpointExpressionBox;
        case DebugField::AccessSize:
            return C::kAccessSizeBox;
        case DebugField::Count:
            return C::kCountBox;
        case DebugField::None:
            break;
    }
    return kNoId;
}

// The memory address buttons and their builders.
struct AddressButton {
    int id;
    DebugRequest (*build)(int32_t, const MemoryAddress&);
};
constexpr AddressButton kAddressButtons[] = {
    {C::kReadMemoryButton, memory_read_request},
    {C::kWriteMemoryButton, memory_write_request},
    {C::kFileLineButton, file_line_request},
    {C::kShowCodeButton, show_code_request},
};

struct ChangeButton {
    int id;
    uint32_t change;
};
constexpr ChangeButton kChangeButtons[] = {
    {C::kDeleteBreakpointButton, CHG_KILLBP},
    {C::kEnableBreakpointButton, CHG_ENABLEBP},
    {C::kDisableBreakpointButton, CHG_DISABLEBP},
};
}  // namespace

CDebugDlg::CDebugDlg(QWidget* parent, TesterContext& context) : CDebugPage(kLayout, parent, context) {}

void CDebugDlg::Exchange(DataExchange& dx) { dx.Text(kAddressLabel, address_label_); }

void CDebugDlg::OnInitDialog() {
    CDebugPage::OnInitDialog();
    for (const FieldLimit& limit : kFieldLimits) ControlAs<QLineEdit>(limit.id)->setMaxLength(limit.characters);
    auto* types = ControlAs<QComboBox>(kBreakpointTypeList);
    for (int i = 0; i < int(std::size(kBreakpointTypes)); ++i)
        types->insertItem(i, QString::fromLatin1(kBreakpointTypes[i]));
    types->setCurrentIndex(0);

    for (const PlainButton& button : kPlainButtons) {
        on_clicked(*this, button.id, [this, code = button.code] { PostCommand(code); });
    }
    for (const EnumerationButton& button : kEnumerationButtons) {
        on_clicked(*this, button.id, [this, code = button.code, flags = button.flags] {
            PostRequest(enumeration_request(code, CurrentHandle(), flags));
        });
    }
    for (const AddressButton& button : kAddressButtons) {
        on_clicked(*this, button.id, [this, build = button.build] { Submit(build(CurrentHandle(), address_)); });
    }
    for (const ChangeButton& button : kChangeButtons) {
        on_clicked(*this, button.id, [this, change = button.change] { OnChangeBreakpoint(change); });
    }
    on_clicked(*this, kCalcButton, [this] { OnCalcExpression(); });
    on_clicked(*this, kReadRegisterButton,
               [this] { Submit(register_get_request(CurrentHandle(), FieldText(kRegisterNameBox))); });
    on_clicked(*this, kWriteRegisterButton, [this] { OnWriteRegister(); });
    on_clicked(*this, kCreateBreakpointButton, [this] { OnCreateBreakpoint(); });
    on_clicked(*this, kEnumBreakpointsButton, [this] { RefreshBreakpoints(SelectedLine()); });
    connect(List(), &QListWidget::itemSelectionChanged, this, &CDebugDlg::OnBreakpointSelectionChanged);

    // The command thread starts after the pages, so this first refresh
    // finds no one to post to and leaves the list empty.
    RefreshBreakpoints(0);
}

QString CDebugDlg::FieldText(int id) const { return control_text(*this, id); }
QListWidget* CDebugDlg::List() const { return ControlAs<QListWidget>(kBreakpointList); }

void CDebugDlg::PostCommand(uint32_t code) { PostRequest(command_request(code, CurrentHandle())); }

bool CDebugDlg::Submit(const DebugRequest& request) { return rako::tester::submit(*this, request, control_for); }

void CDebugDlg::OnCalcExpression() {
    const DebugRequest request = expression_request(CurrentHandle(), FieldText(kExpressionBox));
    if (!std::holds_alternative<RequestRecord>(request)) {
        Submit(request);
        return;
    }
    const Completion evaluated = Context().PostAndWait(std::get<RequestRecord>(request));
    if (evaluated.state == kCompletionDone) {
        const ExpressionValueBlock& value = evaluated.value;
        address_ = {value.words[1], value.words[2]};
        address_label_ = address_label_text(address_);
        MembersToControls();
        return;
    }
    address_label_ = QString::fromLatin1(kAddressLabelFailed);
    address_ = {};
    MembersToControls();
    show_refusal(*this, kExpressionFailed, true, Control(kExpressionBox));
}

void CDebugDlg::OnWriteRegister() {
    const DebugRequest evaluation = register_value_request(CurrentHandle(), FieldText(kRegisterValueBox));
    if (!std::holds_alternative<RequestRecord>(evaluation)) {
        Submit(evaluation);
        return;
    }
    const Completion evaluated = Context().PostAndWait(std::get<RequestRecord>(evaluation));
    if (evaluated.state != kCompletionDone) {
        show_refusal(*this, kRegisterValueFailed, true, Control(kRegisterValueBox));
        return;
    }
    Submit(register_set_request(CurrentHandle(), FieldText(kRegisterNameBox), evaluated.value));
}

void CDebugDlg::OnCreateBreakpoint() {
    BreakpointFields fields;
    fields.expression = FieldText(kBreakpointExpressionBox);
    fields.type_selection = combo_selection(*ControlAs<QComboBox>(kBreakpointTypeList));
    fields.access_size = FieldText(kAccessSizeBox);
    fields.count = FieldText(kCountBox);
    fields.command = FieldText(kCommandBox);
    const DebugRequest request = breakpoint_request(CurrentHandle(), fields);
    if (!std::holds_alternative<RequestRecord>(request)) {
        Submit(request);
        return;
    }
    PostRequest(std::get<RequestRecord>(request));
    RefreshBreakpoints(SelectedLine());
}

void CDebugDlg::OnChangeBreakpoint(uint32_t change) {
    const int selected = SelectedLine();
    if (selected < 0) {
        beep();
        return;
    }
    PostRequest(breakpoint_change_request(CurrentHandle(), change, breakpoints_.Entry(selected).nTickMark));
    RefreshBreakpoints(selected);
}

// Only stores the block. The list box is not touched here; RefreshBreakpoints draws the lines once
// its wait is over.
void CDebugDlg::ShowBreakpointList(const BreakpointListBlock& block) { breakpoints_.Fill(block); }

void CDebugDlg::RefreshBreakpoints(int previous_selection) {
    breakpoints_.Clear();
    Context().PostAndWait(command_request(DBG_ENUMERATE_BP, CurrentHandle()));

    QListWidget* list = List();
    const QSignalBlocker quiet(list);  // the refresh sets the buttons itself, without the selection change's beep
    list->clear();
    int lines = 0;
    if (breakpoints_.IsValid()) {
        for (; lines < breakpoints_.Count(); ++lines) list->addItem(breakpoints_.Line(lines));
    }
    const int selection = selection_after_refresh(previous_selection, lines);
    if (selection >= 0) {
        list->setCurrentRow(selection);
        const BKRSP entry = breakpoints_.Entry(selection);
        SetBreakpointButtons(&entry);
    } else {
        list->clearSelection();
        SetBreakpointButtons(nullptr);
    }
}

void CDebugDlg::OnBreakpointSelectionChanged() {
    const int selected = SelectedLine();
    if (selected < 0) {
        SetBreakpointButtons(nullptr);
        beep();
        return;
    }
    const BKRSP entry = breakpoints_.Entry(selected);
    SetBreakpointButtons(&entry);
}

void CDebugDlg::SetBreakpointButtons(const BKRSP* selected) {
    const BreakpointButtons buttons = buttons_for(selected);
    Control(kEnableBreakpointButton)->setEnabled(buttons.enable);
    Control(kDisableBreakpointButton)->setEnabled(buttons.disable);
    Control(kDeleteBreakpointButton)->setEnabled(buttons.remove);
}

// Asks for the selected items and not for the current row, since a QListWidget can have a current
// row while nothing is selected. Returns -1 for no selection, which the callers test for or pass
// on.
int CDebugDlg::SelectedLine() const {
    const QList<QListWidgetItem*> selected = List()->selectedItems();
    return selected.isEmpty() ? -1 : List()->row(selected.first());
}

}  // namespace rako::tester
