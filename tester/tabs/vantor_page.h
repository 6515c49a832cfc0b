// The Vantor page: the messages of the target-side Vantor agent, in a log of
// their own apart from the main log, below a strip with "Clear Log".
#pragma once

#include "tab_pages.h"

class CRurudozSLOGBox;

namespace rako::tester {

class CVNTDlg : public CVantorPage {
    Q_OBJECT
  public:
    enum ControlId : int {
        kLogBox = 1120,
        kClearButton = 1121,
    };
    // Agent texts are cut to this many characters.
    static constexpr int kVantorTextMax = 1023;

    CVNTDlg(QWidget* parent, TesterContext& context);

    // Level 0 adds a message entry, any other an error entry; the text is
    // shown as it is.
    void AddVantorLine(int32_t level, const QString& text) override;
    CRurudozSLOGBox* Log() const { return log_; }

  protected:
    QWidget* CreateCustomControl(const ControlItem& item) override;
    void OnInitDialog() override;

  private:
    CRurudozSLOGBox* log_ = nullptr;
};

}  // namespace rako::tester
