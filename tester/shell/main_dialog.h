// The tester's main window: the five command pages in a tab container, the
// status row (connection state, progress text and bar, the two log switches,
// "Clear Log") and the main message log. It owns the context it shares with
// its pages, receives every notification and owns the connection state the
// user sees.
#pragma once

#include <QIcon>
#include <QString>
#include <cstdint>

#include "dialog_layer/dialog.h"
#include "notification_hand_over.h"
#include "tester_context.h"

class CRurudozSLOGBox;
class QProgressBar;

namespace rako::tester {

class CRAKOTesterTabs;
class CConnectionDlg;
class CProjectPage;
class CDebugPage;
class CVantorPage;

class CRAKOTesterDlg : public CDialog, public NotificationSink {
    Q_OBJECT
  public:
    static constexpr int kTemplateId = 102;
    enum ControlId : int {
        kTabs = 1102,
        kStatusText = 1110,
        kProgressText = 1111,
        kProgressBar = 1008,
        kRawDataBox = 1107,
        kTraceBox = 1108,
        kClearButton = 1066,
        kMainLog = 1009,
    };
    static constexpr int kLogTextMax = 1024;

    CRAKOTesterDlg();
    ~CRAKOTesterDlg() override;

    int32_t CurrentConnectionHandle() const { return context_.CurrentHandle(); }
    TesterContext& Context() { return context_; }
    CRurudozSLOGBox* MainLog() const { return log_; }
    CRAKOTesterTabs* Tabs() const { return tabs_; }
    CConnectionDlg* ConnectionPage() const;
    CProjectPage* ProjectPage() const;
    CDebugPage* DebugPage() const;
    CVantorPage* VantorPage() const;

    // Adds one entry of the level's kind; the text is cut to 1024
    // characters and shown as it is.
    void AddLogLine(int32_t level, const QString& text);

    // The window's end: stops the command thread (which shuts the library
    // down), then stores the log switches. Runs once, when the dialog closes
    // or, at the latest, when it is destroyed.
    void OnDestroy();

    // Dispatches to the handler of the notification's type.
    void OnNotification(Notification& notification) override;

    void done(int result) override;

  protected:
    void Exchange(DataExchange& dx) override;
    QWidget* CreateCustomControl(const ControlItem& item) override;
    void OnInitDialog() override;

  private:
    // Notification handlers, one per type.
    void Handle(const LogLine& line);
    void Handle(const VantorLine& line);
    void Handle(const Connected& connection);
    void Handle(const ConnectionLost& connection);
    void Handle(const NotConnected&);
    void Handle(const BuildOutput& output);
    void Handle(const BuildLine& line);
    void Handle(const ProgressInit& progress);
    void Handle(const ProgressText& progress);
    void Handle(const ProgressSet& progress);
    void Handle(const ProgressStop&);
    void Handle(const ExpressionValue& result);
    void Handle(const EnumeratedBreakpoints& result);
    void Handle(const Failed& result);
    void Handle(const Succeeded& result);

    void OnLogSwitchClicked();
    void ShowAboutBox();
    void ShowClosingStatus();

    CRurudozSLOGBox* log_ = nullptr;
    CRAKOTesterTabs* tabs_ = nullptr;
    QString status_ = QStringLiteral("Not Connected");
    QString progress_text_;
    QProgressBar* progress_bar_ = nullptr;
    int32_t progress_range_ = 0;
    int32_t raw_data_ = 0;
    int32_t function_trace_ = 0;
    bool destroyed_ = false;
    QIcon icon_;
    TesterContext context_{*this};
};

}  // namespace rako::tester
