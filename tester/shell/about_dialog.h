// The About box: the application icon, the program's name and OK.
#pragma once

#include "dialog_layer/dialog.h"

namespace rako::tester {

class CAboutDlg : public CDialog {
    Q_OBJECT
  public:
    static constexpr int kTemplateId = 100;
    explicit CAboutDlg(QWidget* parent);
};

}  // namespace rako::tester
