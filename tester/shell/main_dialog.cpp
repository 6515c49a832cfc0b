/*
 * Builds the main window, turns incoming notifications into what it shows, and shuts the command
 * thread down at the end. OnInitDialog creates the pages, starts the thread and loads the log
 * switches; from then on OnNotification passes each notification to the Handle overload for its
 * type. The handlers write to the log, update the status row, call a page or finish the ticket of
 * a posted request. Text and check boxes are moved through Exchange, while the progress bar is set
 * directly. Closing runs OnDestroy once, which stops the thread before it saves the switches.
 */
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
#include <optional>
#include <variant>

#include "RAKO.h"
#include "about_dialog.h"
#include "app_icon.h"
#include "connection_dialog.h"
#include "dialog_layer/data_exchange.h"
#include "dialog_layer/settings_store.h"
#include "rurudozs_log_box.h"
#include "settings_names.h"
#include "tab_container.h"

namespace rako::tester {

namespace {
constexpr int kOkId = 1;
constexpr int kCancelId = 2;

// The tabs take rows 0 to 226, the status row lies between 228 and 239, and the log runs from 241
// to 407 (241 + 166), which is the height given in kLayout. A change to one height has to be
// carried through to the rows below and to kLayout.
constexpr ControlItem kControls[] = {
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
constexpr char kClosingDuringBuild[] = "Closing when the build ends";
constexpr char kClosingDuringCommand[] = "Closing when the command ends";

// The entry kind of each log level; other levels are errors.
using EntryMaker = std::unique_ptr<TraceEvent> (*)(const QString&);
template <class Entry>
std::unique_ptr<TraceEvent> make_entry(const QString& text) {
    return std::make_unique<Entry>(text);
}
// Indexed directly by log level, so the order must follow the LEVEL_ values 0 to 5. A new level
// needs its entry at its own index, or AddLogLine shows it as an error.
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
int32_t number_of(const ReportedText& reported) {
    // strtoll stops at the first character that is no digit and saturates on overflow, so "12abc"
    // gives 12 and "5000000000" is clamped to 2147483647.
    const long long value = std::strtoll(reported.text.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

QString formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
QString formatted(const char* format, ...) {
    char text[CRAKOTesterDlg::kLogTextMax + 1];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts longer text to kLogTextMax bytes and still ends it with a null, so fromUtf8
    // always finds an end.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return QString::fromUtf8(text);
}
}  // namespace

// A system menu and a minimise box, no sizing border and no maximise box.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                         Qt::WindowCloseButtonHint;

CRAKOTesterDlg::CRAKOTesterDlg() : CDialog(kLayout, Role::TopLevel), icon_(application_icon()) {
    setWindowFlags(kWindowFlags);
}

// Shuts down while the members and child widgets still exist, so a notification handled during the
// stop still finds them. After done() has run this does nothing.
CRAKOTesterDlg::~CRAKOTesterDlg() { OnDestroy(); }

// The two pointers kept here are what OnInitDialog, the page accessors and AddLogLine work
// through, so none of them may be used before the controls exist.
QWidget* CRAKOTesterDlg::CreateCustomControl(const ControlItem& item) {
    if (item.id == kTabs) return tabs_ = new CRAKOTesterTabs(this, context_);
    if (item.id == kMainLog) return log_ = new CRurudozSLOGBox(this);
    return nullptr;
}

// Ties four members to their controls. Handlers change a member and then call MembersToControls to
// show it; OnLogSwitchClicked goes the other way and calls ControlsToMembers before it uses the
// switches.
void CRAKOTesterDlg::Exchange(DataExchange& dx) {
    dx.Text(kStatusText, status_);
    dx.Text(kProgressText, progress_text_);
    dx.Check(kRawDataBox, raw_data_);
    dx.Check(kTraceBox, function_trace_);
}

void CRAKOTesterDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    progress_bar_ = ControlAs<QProgressBar>(kProgressBar);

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
    // The library version carries the minor part in its last two decimal digits: 207 gives 207 /
    // 100 = 2 and 207 % 100 = 7, shown as "V2.07".
    setWindowTitle(formatted("RAKO Tester V%u.%02u", library / 100, library % 100));

    log_->SetLogFont(QString::fromLatin1(kLogFace));
    log_->AddEntry(std::make_unique<TraceMessage>(QString::fromLatin1(kLogHeader)));
    log_->SetEntryLimit();
    log_->EnforceEntryLimit();

    // The pages must exist before the command thread starts, because handlers such as the one for
    // Connected call straight into them.
    tabs_->CreatePages();
    context_.StartCommandThread();

    // With nothing stored, raw data logging starts off and the function trace starts on.
    raw_data_ = settings::read_int(settings::kLogControl, settings::kRaw, 0);
    function_trace_ = settings::read_int(settings::kLogControl, settings::kTrace, 1);
    // This first transfer may tick a box, so it comes before the toggled signals are connected
    // below; otherwise loading the settings would already post a log request.
    MembersToControls();

    // Any change of state counts as a click, an assistive tool's toggle too;
    // moving the members into the boxes never changes them (they are
    // committed on every change), so it triggers nothing.
    connect(ControlAs<QCheckBox>(kRawDataBox), &QCheckBox::toggled, this, &CRAKOTesterDlg::OnLogSwitchClicked);
    connect(ControlAs<QCheckBox>(kTraceBox), &QCheckBox::toggled, this, &CRAKOTesterDlg::OnLogSwitchClicked);
    connect(ControlAs<QPushButton>(kClearButton), &QPushButton::clicked, log_, &CRurudozSLOGBox::ClearLog);
}

void CRAKOTesterDlg::done(int result) {
    // Comes before CDialog::done so that the closing status can still be seen while the command
    // thread finishes.
    OnDestroy();
    CDialog::done(result);
}

void CRAKOTesterDlg::OnDestroy() {
    // The switches hold 0 until OnInitDialog loads them, so saving from a dialog that was never
    // created would overwrite the stored values with zeros.
    if (destroyed_ || !IsCreated()) return;
    // Set before the wait for the command thread, so that a second call made during the wait
    // returns at once.
    destroyed_ = true;
    ShowClosingStatus();
    context_.StopCommandThread();
    settings::write_int(settings::kLogControl, settings::kRaw, raw_data_);
    settings::write_int(settings::kLogControl, settings::kTrace, function_trace_);
}

CConnectionDlg* CRAKOTesterDlg::ConnectionPage() const { return tabs_->ConnectionPage(); }
CProjectPage* CRAKOTesterDlg::ProjectPage() const { return tabs_->ProjectPage(); }
CDebugPage* CRAKOTesterDlg::DebugPage() const { return tabs_->DebugPage(); }
CVantorPage* CRAKOTesterDlg::VantorPage() const { return tabs_->VantorPage(); }

void CRAKOTesterDlg::ShowAboutBox() {
    // exec runs its own event loop, so notifications are still handled while the box is open.
    CAboutDlg about(this);
    about.exec();
}

// Runs on a click and also after each new connection, so that the connection is told the switches
// as they stand in the window.
void CRAKOTesterDlg::OnLogSwitchClicked() {
    ControlsToMembers();
    context_.PostRequest(log_control_request(CurrentConnectionHandle(), raw_data_ > 0, function_trace_ > 0));
}

void CRAKOTesterDlg::AddLogLine(int32_t level, const QString& text) {
    const bool known = level >= 0 && level < int32_t(std::size(kEntryByLevel));
    const EntryMaker make = kEntryByLevel[known ? level : LEVEL_ERROR];
    // Inside this class kLogTextMax is the dialog's own 1024, not the 4092 of the same name in
    // notifications.h, so a line that arrives with 4092 characters is shown with its first 1024.
    log_->AddEntry(make(text.left(kLogTextMax)));
}

void CRAKOTesterDlg::OnNotification(Notification& notification) {
    // The overload is chosen at compile time, so a type added to Notification does not compile
    // until it has a Handle overload.
    std::visit([this](const auto& value) { Handle(value); }, notification);
}

void CRAKOTesterDlg::Handle(const Connected& connection) {
    AddLogLine(LEVEL_MESSAGE,
               formatted("Connected to Dralo (Handle: %d, Port: %d)\n", connection.handle, connection.port));
    status_ = formatted("Connected (Handle: %d, Port: %d)\n", connection.handle, connection.port);
    MembersToControls();
    // Must come before OnLogSwitchClicked, which addresses its request to the current handle.
    context_.SetCurrentHandle(connection.handle);
    ConnectionPage()->StopConnectTimer();
    OnLogSwitchClicked();
}

void CRAKOTesterDlg::Handle(const ConnectionLost& connection) {
    AddLogLine(LEVEL_ERROR, formatted("Lost connection to Dralo (Handle: %d)\n", connection.handle));
    // A lost connection is logged and then treated like a failed attempt, so both reset the status
    // text and start the reconnect cycle in one place.
    Handle(NotConnected{});
}

void CRAKOTesterDlg::Handle(const NotConnected&) {
    status_ = QStringLiteral("Not Connected\n");
    MembersToControls();
    ConnectionPage()->StartReconnectCycle();
}

void CRAKOTesterDlg::Handle(const LogLine& line) { AddLogLine(line.level, QString::fromStdString(line.text)); }
void CRAKOTesterDlg::Handle(const VantorLine& line) {
    VantorPage()->AddVantorLine(line.level, QString::fromStdString(line.text));
}
void CRAKOTesterDlg::Handle(const BuildOutput& output) { ProjectPage()->ShowBuildOutput(text_of(output)); }
void CRAKOTesterDlg::Handle(const BuildLine& line) { ProjectPage()->ShowBuildLine(text_of(line)); }

void CRAKOTesterDlg::Handle(const ExpressionValue& result) {
    context_.Results().Finish(result.ticket, {kCompletionDone, result.value});
}

void CRAKOTesterDlg::Handle(const EnumeratedBreakpoints& result) {
    // The list is shown before the ticket is finished, so whoever waits for the ticket finds the
    // page already updated. Without a list the ticket is still finished.
    if (result.list) DebugPage()->ShowBreakpointList(*result.list);
    context_.Results().Finish(result.ticket, {kCompletionDone, {}});
}

void CRAKOTesterDlg::Handle(const Failed& result) { context_.Results().Finish(result.ticket, {kCompletionFailed, {}}); }
void CRAKOTesterDlg::Handle(const Succeeded& result) {
    context_.Results().Finish(result.ticket, {kCompletionDone, {}});
}

// A range of 0 (or less) is drawn as an empty bar, not as the busy bar Qt
// makes of it, and positions are kept inside the range.
void CRAKOTesterDlg::Handle(const ProgressInit& progress) {
    // A reported "0" or "-5" gives a range of 0 and a bar maximum of 1, and ProgressSet then
    // clamps every position to 0, which leaves the bar empty.
    progress_range_ = std::max(number_of(progress), 0);
    progress_bar_->setRange(0, std::max(progress_range_, 1));
    progress_bar_->setValue(0);
    progress_text_.clear();
    MembersToControls();
    progress_bar_->show();
}

void CRAKOTesterDlg::Handle(const ProgressText& progress) {
    progress_text_ = text_of(progress);
    MembersToControls();
}

void CRAKOTesterDlg::Handle(const ProgressSet& progress) {
    // std::clamp needs its upper bound to be no less than the lower; progress_range_ starts at 0
    // and ProgressInit never makes it negative.
    progress_bar_->setValue(std::clamp(number_of(progress), 0, progress_range_));
}

void CRAKOTesterDlg::Handle(const ProgressStop&) {
    progress_bar_->setValue(0);
    progress_text_.clear();
    MembersToControls();
    progress_bar_->hide();
}

// Closing waits for the command being served (a build may take minutes);
// the status row says so meanwhile.
void CRAKOTesterDlg::ShowClosingStatus() {
    // Empty when no command is being served; the status text then stays as it was. OnDestroy calls
    // this before it stops the thread, while there is still a command to ask about.
    const std::optional<uint32_t> serving = context_.Commands().Serving();
    if (!serving) return;
    const bool building = *serving == PRJ_BUILD || *serving == PRJ_REBUILD || *serving == PRJ_CLEAN;
    status_ = QString::fromLatin1(building ? kClosingDuringBuild : kClosingDuringCommand);
    MembersToControls();
}

}  // namespace rako::tester
