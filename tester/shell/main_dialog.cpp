#include "main_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "RAKO.h"
#include "about_dialog.h"
#include "app_icon.h"
#include "command_thread.h"
#include "completion.h"
#include "connection_dialog.h"
#include "notifications.h"
#include "platform/data_exchange.h"
#include "platform/settings_store.h"
#include "rurudozs_log_box.h"
#include "settings_names.h"
#include "tab_container.h"

namespace rako::tester {

namespace {
CRAKOTesterDlg* g_mainDialog = nullptr;

constexpr int kOkId = 1;
constexpr int kCancelId = 2;

constexpr ControlSpec kControls[] = {
    {CRAKOTesterDlg::kTabs, ControlKind::Custom, "", 0, 0, 670, 226, kStyleNone},
    {CRAKOTesterDlg::kStatusText, ControlKind::Label, "Not Connected", 3, 229, 132, 8, kStyleNone},
    {CRAKOTesterDlg::kProgressText, ControlKind::Label, "", 147, 229, 150, 8, kStyleNone},
    {CRAKOTesterDlg::kProgressBar, ControlKind::ProgressBar, "", 306, 229, 143, 9, kHidden},
    {CRAKOTesterDlg::kRawDataBox, ControlKind::CheckBox, "Log Raw Data", 475, 229, 62, 10, kStyleNone},
    {CRAKOTesterDlg::kTraceBox, ControlKind::CheckBox, "Function Trace", 548, 229, 64, 10, kStyleNone},
    {CRAKOTesterDlg::kClearButton, ControlKind::PushButton, "Clear Log", 622, 228, 47, 11, kStyleNone},
    {CRAKOTesterDlg::kMainLog, ControlKind::Custom, "", 0, 241, 671, 166, kStyleNone},
    {kNoId, ControlKind::Label, "Message Log:", 2, 261, 83, 8, kUnderneath},
    {kOkId, ControlKind::DefaultButton, "OK", 451, 0, 50, 14, kHidden | kDisabled},
    {kCancelId, ControlKind::PushButton, "Cancel", 389, 0, 50, 14, kHidden},
};
constexpr DialogTemplate kLayout{CRAKOTesterDlg::kTemplateId, "RAKO Tester", 671, 407, kControls};

constexpr char kAboutItem[] = "&About RAKO Tester...";
constexpr char kLogFace[] = "Lucida Console";
constexpr char kLogHeader[] = "RAKO TESTER LOG";

// The entry kind of each log level; other levels are errors.
using EntryMaker = std::unique_ptr<TraceEvent> (*)(const QString&);
template <class Entry>
std::unique_ptr<TraceEvent> make_entry(const QString& text) {
    return std::make_unique<Entry>(text);
}
constexpr EntryMaker kEntryByLevel[] = {
    make_entry<TraceMessage>,  // LEVEL_MESSAGE
    make_entry<TraceComment>,  // LEVEL_COMMENT
    make_entry<TraceWarning>,  // LEVEL_WARNING
    make_entry<TraceData>,     // LEVEL_DATA
    make_entry<TraceError>,    // LEVEL_ERROR
    make_entry<TraceTrace>,    // LEVEL_TRACE
};

// A decimal number as the progress reports carry it: blanks skipped, an
// optional sign, 0 when there is no number; limited to 32 bits.
int32_t number_of(const TextBlock* block) {
    if (!block) return 0;
    const long long value = std::strtoll(block->text, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

const TextBlock* text_block(void* block) { return static_cast<const TextBlock*>(block); }

QString formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
QString formatted(const char* format, ...) {
    char text[CRAKOTesterDlg::kLogTextMax + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return QString::fromUtf8(text);
}
}  // namespace

CRAKOTesterDlg* MainDialog() { return g_mainDialog; }

struct CRAKOTesterDlg::NotifyHandler {
    int32_t kind;
    void (CRAKOTesterDlg::*handle)(void* block);
};

const CRAKOTesterDlg::NotifyHandler CRAKOTesterDlg::kNotifyHandlers[] = {
    {NOTIFY_LOG_LINE, &CRAKOTesterDlg::OnLogLine},
    {NOTIFY_VNT_LINE, &CRAKOTesterDlg::OnVantorLine},
    {NOTIFY_CONNECTED, &CRAKOTesterDlg::OnConnected},
    {NOTIFY_CONNECTION_LOST, &CRAKOTesterDlg::OnConnectionLost},
    {NOTIFY_NOT_CONNECTED, &CRAKOTesterDlg::OnNotConnected},
    {NOTIFY_BUILD_OUTPUT, &CRAKOTesterDlg::OnBuildOutput},
    {NOTIFY_EXPRESSION_VALUE, &CRAKOTesterDlg::OnExpressionValue},
    {NOTIFY_BREAKPOINT_LIST, &CRAKOTesterDlg::OnBreakpointList},
    {NOTIFY_BUILD_LINE, &CRAKOTesterDlg::OnBuildLine},
    {NOTIFY_PBAR_INIT, &CRAKOTesterDlg::OnProgressInit},
    {NOTIFY_PBAR_TEXT, &CRAKOTesterDlg::OnProgressText},
    {NOTIFY_PBAR_SET, &CRAKOTesterDlg::OnProgressSet},
    {NOTIFY_PBAR_STOP, &CRAKOTesterDlg::OnProgressStop},
    {NOTIFY_FAILED, &CRAKOTesterDlg::OnFailed},
    {NOTIFY_SUCCEEDED, &CRAKOTesterDlg::OnSucceeded},
};

// A system menu and a minimise box, no sizing border and no maximise box.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                         Qt::WindowCloseButtonHint;

CRAKOTesterDlg::CRAKOTesterDlg() : CDialog(kLayout, Role::TopLevel), icon_(ApplicationIcon()) { setWindowFlags(kWindowFlags); }

CRAKOTesterDlg::~CRAKOTesterDlg() {
    OnDestroy();
    if (g_mainDialog == this) g_mainDialog = nullptr;
}

QWidget* CRAKOTesterDlg::CreateCustomControl(const ControlSpec& item) {
    if (item.id == kTabs) return tabs_ = new CRAKOTesterTabs(this);
    if (item.id == kMainLog) return log_ = new CRurudozSLOGBox(this);
    return nullptr;
}

void CRAKOTesterDlg::Exchange(DataExchange& dx) {
    dx.Text(kStatusText, status_);
    dx.Text(kProgressText, progressText_);
    dx.Check(kRawDataBox, rawData_);
    dx.Check(kTraceBox, functionTrace_);
}

void CRAKOTesterDlg::OnInitDialog() {
    g_mainDialog = this;
    CDialog::OnInitDialog();
    progressBar_ = ControlAs<QProgressBar>(kProgressBar);

    // The window manager owns the system menu here, so the About item is the
    // window's own context menu (outside the log boxes) and F1.
    auto* about = new QAction(QString::fromLatin1(kAboutItem), this);
    about->setShortcut(QKeySequence(Qt::Key_F1));
    connect(about, &QAction::triggered, this, &CRAKOTesterDlg::ShowAboutBox);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    setWindowIcon(icon_);

    uint32_t library = 0, protocol = 0;
    RAKO_Version(&library, &protocol);
    setWindowTitle(formatted("RAKO Tester V%u.%02u", library / 100, library % 100));

    log_->SetLogFont(QString::fromLatin1(kLogFace));
    log_->AddEntry(std::make_unique<TraceMessage>(QString::fromLatin1(kLogHeader)));
    log_->SetEntryLimit();
    log_->EnforceEntryLimit();

    tabs_->CreatePages();
    StartCommandThread(this);

    rawData_ = settings::ReadInt(settings::kLogControl, settings::kRaw, 0);
    functionTrace_ = settings::ReadInt(settings::kLogControl, settings::kTrace, 1);
    MembersToControls();

    // Any change of state counts as a click, an assistive tool's toggle too;
    // moving the members into the boxes never changes them (they are
    // committed on every change), so it triggers nothing.
    connect(ControlAs<QCheckBox>(kRawDataBox), &QCheckBox::toggled, this, &CRAKOTesterDlg::OnLogSwitchClicked);
    connect(ControlAs<QCheckBox>(kTraceBox), &QCheckBox::toggled, this, &CRAKOTesterDlg::OnLogSwitchClicked);
    connect(ControlAs<QPushButton>(kClearButton), &QPushButton::clicked, log_, &CRurudozSLOGBox::ClearLog);
}

void CRAKOTesterDlg::done(int result) {
    OnDestroy();
    CDialog::done(result);
}

void CRAKOTesterDlg::OnDestroy() {
    if (destroyed_ || !IsCreated()) return;
    destroyed_ = true;
    StopCommandThread();
    settings::WriteInt(settings::kLogControl, settings::kRaw, rawData_);
    settings::WriteInt(settings::kLogControl, settings::kTrace, functionTrace_);
}

CConnectionDlg* CRAKOTesterDlg::ConnectionPage() const { return tabs_->ConnectionPage(); }
CProjectPage* CRAKOTesterDlg::ProjectPage() const { return tabs_->ProjectPage(); }
CDebugPage* CRAKOTesterDlg::DebugPage() const { return tabs_->DebugPage(); }
CVantorPage* CRAKOTesterDlg::VantorPage() const { return tabs_->VantorPage(); }

void CRAKOTesterDlg::ShowAboutBox() {
    CAboutDlg about(this);
    about.exec();
}

void CRAKOTesterDlg::OnLogSwitchClicked() {
    ControlsToMembers();
    PostRequest(LogControlRequest(connectionHandle_, rawData_ > 0, functionTrace_ > 0));
}

void CRAKOTesterDlg::AddLogLine(int32_t level, const QString& text) {
    const bool known = level >= 0 && level < int32_t(std::size(kEntryByLevel));
    const EntryMaker make = kEntryByLevel[known ? level : LEVEL_ERROR];
    log_->AddEntry(make(text.left(kLogTextMax)));
}

intptr_t CRAKOTesterDlg::OnRegisteredMessage(int32_t kind, void* block) {
    for (const NotifyHandler& handler : kNotifyHandlers) {
        if (handler.kind == kind) (this->*handler.handle)(block);
    }
    std::free(block);
    return 0;
}

void CRAKOTesterDlg::OnConnected(void* block) {
    if (!block) return;
    const auto& connection = *static_cast<const ConnectionBlock*>(block);
    AddLogLine(LEVEL_MESSAGE, formatted("Connected to Dralo (Handle: %d, Port: %d)\n", connection.handle, connection.port));
    status_ = formatted("Connected (Handle: %d, Port: %d)\n", connection.handle, connection.port);
    MembersToControls();
    connectionHandle_ = connection.handle;
    ConnectionPage()->StopConnectTimer();
    OnLogSwitchClicked();
}

void CRAKOTesterDlg::OnConnectionLost(void* block) {
    if (!block) return;
    const auto& connection = *static_cast<const ConnectionBlock*>(block);
    AddLogLine(LEVEL_ERROR, formatted("Lost connection to Dralo (Handle: %d)\n", connection.handle));
    OnNotConnected(nullptr);
}

void CRAKOTesterDlg::OnNotConnected(void*) {
    status_ = QStringLiteral("Not Connected\n");
    MembersToControls();
    ConnectionPage()->StartReconnectCycle();
}

void CRAKOTesterDlg::OnLogLine(void* block) {
    if (!block) return;
    const auto& line = *static_cast<const LogLineBlock*>(block);
    AddLogLine(line.level, QString::fromUtf8(line.text));
}

void CRAKOTesterDlg::OnVantorLine(void* block) {
    if (!block) return;
    const auto& line = *static_cast<const LogLineBlock*>(block);
    VantorPage()->AddVantorLine(line.level, QString::fromUtf8(line.text));
}

void CRAKOTesterDlg::OnBuildOutput(void* block) { ProjectPage()->ShowBuildOutput(TextOf(text_block(block))); }
void CRAKOTesterDlg::OnBuildLine(void* block) { ProjectPage()->ShowBuildLine(TextOf(text_block(block))); }

void CRAKOTesterDlg::OnExpressionValue(void* block) {
    if (!block) return;
    SetLastExpressionValue(*static_cast<const ExpressionValueBlock*>(block));
    SetCompletion(kCompletionDone);
}

void CRAKOTesterDlg::OnBreakpointList(void* block) {
    if (!block) return;
    DebugPage()->ShowBreakpointList(*static_cast<const BreakpointListBlock*>(block));
    SetCompletion(kCompletionDone);
}

void CRAKOTesterDlg::OnFailed(void*) { SetCompletion(kCompletionFailed); }
void CRAKOTesterDlg::OnSucceeded(void*) { SetCompletion(kCompletionDone); }

// A range of 0 (or less) is drawn as an empty bar, not as the busy bar Qt
// makes of it, and positions are kept inside the range.
void CRAKOTesterDlg::OnProgressInit(void* block) {
    progressRange_ = std::max(number_of(text_block(block)), 0);
    progressBar_->setRange(0, std::max(progressRange_, 1));
    progressBar_->setValue(0);
    progressText_.clear();
    MembersToControls();
    progressBar_->show();
}

void CRAKOTesterDlg::OnProgressText(void* block) {
    progressText_ = TextOf(text_block(block));
    MembersToControls();
}

void CRAKOTesterDlg::OnProgressSet(void* block) { progressBar_->setValue(std::clamp(number_of(text_block(block)), 0, progressRange_)); }

void CRAKOTesterDlg::OnProgressStop(void*) {
    progressBar_->setValue(0);
    progressText_.clear();
    MembersToControls();
    progressBar_->hide();
}

}  // namespace rako::tester
