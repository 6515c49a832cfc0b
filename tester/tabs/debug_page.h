// The Debug page: entering and leaving the debugger, run control, memory
// and registers through an evaluated address, the call stack, and the
// breakpoints, which it lists as the IDE enumerates them after every change.
// "CalcExpr.", "Write VTR" and the list refresh wait, each for its own
// result, while the window keeps handling events.
#pragma once

#include <QString>
#include <cstdint>

#include "breakpoint_list.h"
#include "debug_requests.h"
#include "tab_pages.h"

class QListWidget;

namespace rako::tester {

class CDebugDlg : public CDebugPage {
    Q_OBJECT
  public:
    enum ControlId : int {
        kStartDebuggerButton = 1301,
        kStopDebuggerButton = 1302,
        kRunStatusButton = 1303,
        kCyclesButton = 1304,
        kStartExecutionButton = 1305,
        kStopExecutionButton = 1306,
        kStepOverButton = 1307,
        kStepIntoButton = 1308,
        kStepOutButton = 1309,
        kStepInstructionButton = 1310,
        kIntervalButton = 1311,
        kResetButton = 1312,
        kSendTestButton = 1313,
        kGetSerOutButton = 1314,
        kEnumStackButton = 1315,
        kExpressionBox = 1320,
        kCalcButton = 1321,
        kAddressLabel = 1322,
        kReadMemoryButton = 1323,
        kWriteMemoryButton = 1324,
        kFileLineButton = 1325,
        kShowCodeButton = 1326,
        kEnumRegistersButton = 1330,
        kEnumRegisterValuesButton = 1331,
        kRegisterNameBox = 1332,
        kReadRegisterButton = 1333,
        kRegisterValueBox = 1334,
        kWriteRegisterButton = 1335,
        kMemberBox = 1336,
        kEnumMemberButton = 1337,
        kBreakpointExpressionBox = 1340,
        kBreakpointTypeList = 1341,
        kAccessSizeBox = 1342,
        kCountBox = 1343,
        kCommandBox = 1344,
        kCreateBreakpointButton = 1345,
        kBreakpointList = 1346,
        kEnumBreakpointsButton = 1347,
        kDeleteBreakpointButton = 1348,
        kEnableBreakpointButton = 1349,
        kDisableBreakpointButton = 1350,
    };

    CDebugDlg(QWidget* parent, TesterContext& context);

    void ShowBreakpointList(const BreakpointListBlock& block) override;

    const MemoryAddress& Address() const { return address_; }
    const BreakpointList& Breakpoints() const { return breakpoints_; }

  protected:
    void Exchange(DataExchange& dx) override;
    void OnInitDialog() override;

  private:
    void PostCommand(uint32_t code);
    bool Submit(const DebugRequest& request);
    void OnCalcExpression();
    void OnWriteRegister();
    void OnCreateBreakpoint();
    void OnChangeBreakpoint(uint32_t change);
    void RefreshBreakpoints(int previous_selection);
    void OnBreakpointSelectionChanged();
    void SetBreakpointButtons(const BKRSP* selected);
    int SelectedLine() const;
    QString FieldText(int id) const;
    QListWidget* List() const;

    MemoryAddress address_;
    QString address_label_ = QString::fromLatin1(kAddressLabelAtStart);
    BreakpointList breakpoints_;
};

}  // namespace rako::tester
