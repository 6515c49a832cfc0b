// The General page: the IDE's window commands, asking the IDE to exit, the
// local and remote version numbers and the last error's detail. Every button
// posts one request and returns; what comes of it shows in the main log.
#pragma once

#include "tab_pages.h"

namespace rako::tester {

class CGeneralDlg : public CTabPage {
    Q_OBJECT
  public:
    enum ControlId : int {
        kShowButton = 1012,
        kHideButton = 1013,
        kMinimizeButton = 1014,
        kMaximizeButton = 1015,
        kRestoreButton = 1016,
        kExitButton = 1017,
        kLocalVersionButton = 1018,
        kRemoteVersionButton = 1019,
        kExtendedVersionsButton = 1020,
        kLastErrorButton = 1021,
    };

    CGeneralDlg(QWidget* parent, TesterContext& context);

  protected:
    void OnInitDialog() override;

  private:
    void OnExitClicked();
};

}  // namespace rako::tester
