// The tester's main window: the five command pages in a tab container, the
// status row (connection state, progress text and bar, the two log switches,
// "Clear Log") and the main message log. It receives every notification and
// owns the connection state the user sees.
#pragma once

#include <QIcon>
#include <QString>
#include <cstdint>

#include "platform/dialog.h"
#include "platform/registered_message.h"

class CRurudozSLOGBox;
class QProgressBar;

namespace rako::tester {

class CRAKOTesterTabs;
class CConnectionDlg;
class CProjectPage;
class CDebugPage;
class CVantorPage;

class CRAKOTesterDlg : public CDialog, public MessageReceiver {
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

    int32_t CurrentConnectionHandle() const { return connectionHandle_; }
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

    QObject* ReceiverObject() override { return this; }
    intptr_t OnRegisteredMessage(int32_t kind, void* block) override;

    void done(int result) override;

protected:
    void Exchange(DataExchange& dx) override;
    QWidget* CreateCustomControl(const ControlSpec& item) override;
    void OnInitDialog() override;

private:
    // Notification handlers, one per kind (the table in the source).
    void OnConnected(void* block);
    void OnConnectionLost(void* block);
    void OnNotConnected(void* block);
    void OnLogLine(void* block);
    void OnVantorLine(void* block);
    void OnBuildOutput(void* block);
    void OnBuildLine(void* block);
    void OnExpressionValue(void* block);
    void OnBreakpointList(void* block);
    void OnFailed(void* block);
    void OnSucceeded(void* block);
    void OnProgressInit(void* block);
    void OnProgressText(void* block);
    void OnProgressSet(void* block);
    void OnProgressStop(void* block);
    struct NotifyHandler;
    static const NotifyHandler kNotifyHandlers[];

    void OnLogSwitchClicked();
    void ShowAboutBox();

    CRurudozSLOGBox* log_ = nullptr;
    CRAKOTesterTabs* tabs_ = nullptr;
    QString status_ = QStringLiteral("Not Connected");
    QString progressText_;
    QProgressBar* progressBar_ = nullptr;
    int32_t progressRange_ = 0;
    int32_t rawData_ = 0;
    int32_t functionTrace_ = 0;
    int32_t connectionHandle_ = -1;
    bool destroyed_ = false;
    QIcon icon_;
};

// The program's main dialog, set at the start of its initialisation.
CRAKOTesterDlg* MainDialog();

}  // namespace rako::tester
