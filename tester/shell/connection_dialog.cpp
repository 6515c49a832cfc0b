/*
 * Lets the user choose between launching the IDE and attaching to a running one, and reconnects
 * whenever that choice or the mode changes. Settings are loaded into members, shown in the
 * controls and written back on destruction. Each change copies the controls into the members and
 * starts a cycle: a close request at once, then an open request when the timer fires. The open
 * request is built from the members, so they must be up to date by then.
 */
#include "connection_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <iterator>

#include "dialog_layer/data_exchange.h"
#include "dialog_layer/file_dialog.h"
#include "dialog_layer/settings_store.h"
#include "ide_command.h"
#include "settings_names.h"

namespace rako::tester {

namespace {
constexpr int kPortDigits = 5;

constexpr ControlItem kControls[] = {
    {kNoId, ControlKind::GroupBox, "Connection Control", 8, 8, 234, 77, kStyleNone},
    {kNoId, ControlKind::Label, "Dralo Auto-start", 15, 20, 56, 8, kStyleNone},
    {CConnectionDlg::kAutoStartBox, ControlKind::CheckBox, "", 83, 20, 16, 10, kStyleNone},
    {kNoId, ControlKind::Label, "Dralo Command", 15, 36, 57, 8, kStyleNone},
    {CConnectionDlg::kCommandBox, ControlKind::Edit, "", 83, 33, 133, 14, kStyleNone},
    {CConnectionDlg::kBrowseButton, ControlKind::PushButton, "...", 219, 33, 17, 14, kStyleNone},
    {kNoId, ControlKind::Label, "Dralo Mode", 15, 52, 44, 8, kStyleNone},
    {CConnectionDlg::kModeList, ControlKind::DropDownList, "", 83, 50, 133, 64, kStyleNone},
    {kNoId, ControlKind::Label, "Dralo Port", 15, 68, 38, 8, kStyleNone},
    {CConnectionDlg::kPortBox, ControlKind::Edit, "", 83, 65, 40, 14, kDigitsOnly},
    {1005, ControlKind::PushButton, "Get Target Info", 269, 153, 80, 14, kHidden},
    {1085, ControlKind::PushButton, "Test 1", 317, 4, 32, 14, kHidden},
    {1086, ControlKind::PushButton, "Test 2", 317, 19, 32, 14, kHidden},
    {1087, ControlKind::PushButton, "Test 3", 317, 33, 32, 14, kHidden},
    {1088, ControlKind::PushButton, "Test 4", 317, 48, 32, 14, kHidden},
    {1089, ControlKind::PushButton, "Test 5", 317, 62, 32, 14, kHidden},
    {1090, ControlKind::PushButton, "Test 6", 317, 77, 32, 14, kHidden},
    {1091, ControlKind::PushButton, "Test 7", 317, 91, 32, 14, kHidden},
    {1092, ControlKind::PushButton, "Test 8", 317, 106, 32, 14, kHidden},
    {1093, ControlKind::PushButton, "Test 9", 317, 120, 32, 14, kHidden},
    {1094, ControlKind::PushButton, "Test 10", 317, 135, 32, 14, kHidden},
};
constexpr DialogTemplate kLayout{CConnectionDlg::kTemplateId, "", kPageWidth, kPageHeight, kControls};

// The mode list's items, inserted at these indexes.
constexpr const char* kModes[] = {"NORMAL", "LABVIEW"};
}  // namespace

// Hands the context a way to start the cycle from outside this page. The function holds this
// page's pointer, so it may run only while the page exists.
CConnectionDlg::CConnectionDlg(QWidget* parent, TesterContext& context) : CTabPage(kLayout, parent, context) {
    context.SetReconnectCycle([this] { StartReconnectCycle(); });
    connect_timer_.setObjectName(QStringLiteral("connectTimer"));
    // One shot per cycle: the timer gives one open request and then rests until the next cycle
    // starts it.
    connect_timer_.setSingleShot(true);
    connect_timer_.setInterval(kConnectTimerMs);
    connect(&connect_timer_, &QTimer::timeout, this, &CConnectionDlg::OnConnectTimer);
}

// Saves the members, not the controls, so an edit that has not been exchanged yet is not stored.
CConnectionDlg::~CConnectionDlg() {
    settings::write_int(settings::kConnection, settings::kAuto, auto_start_);
    settings::write_string(settings::kConnection, settings::kAppCmd, command_path_);
    settings::write_int(settings::kConnection, settings::kMode, mode_);
    settings::write_int(settings::kConnection, settings::kPort, port_);
}

// The same four values are loaded in OnInitDialog and saved in the destructor; a new setting needs
// its line in all three places.
void CConnectionDlg::Exchange(DataExchange& dx) {
    dx.Check(kAutoStartBox, auto_start_);
    dx.Text(kCommandBox, command_path_);
    dx.ListIndex(kModeList, mode_);
    dx.Int(kPortBox, port_);
}

void CConnectionDlg::OnInitDialog() {
    CTabPage::OnInitDialog();
    ControlAs<QLineEdit>(kPortBox)->setMaxLength(kPortDigits);
    auto* modes = ControlAs<QComboBox>(kModeList);
    // The index is what mode_ holds, what the settings store and what the open request carries, so
    // reordering kModes would change the meaning of saved settings.
    for (int i = 0; i < int(std::size(kModes)); ++i) modes->insertItem(i, QString::fromLatin1(kModes[i]));
    auto_start_ = settings::read_int(settings::kConnection, settings::kAuto, 1);
    command_path_ = settings::read_string(settings::kConnection, settings::kAppCmd, default_ide_command());
    mode_ = settings::read_int(settings::kConnection, settings::kMode, 0);
    port_ = settings::read_int(settings::kConnection, settings::kPort, settings::kDefaultPort);
    // Done before the signals are connected, so that showing a stored check mark does not start a
    // reconnect cycle. The list must already have its items, or the stored index would select
    // nothing.
    MembersToControls();

    // Any change of state, an assistive tool's toggle too.
    connect(ControlAs<QCheckBox>(kAutoStartBox), &QCheckBox::toggled, this, &CConnectionDlg::OnAutoStartClicked);
    // activated is emitted for a choice by the user, not for an index set by code.
    connect(modes, &QComboBox::activated, this, &CConnectionDlg::OnModeChanged);
    connect(ControlAs<QPushButton>(kBrowseButton), &QPushButton::clicked, this, &CConnectionDlg::OnBrowseClicked);
    // Called once by hand to set the enabled states for the loaded values; it also starts the
    // first connection.
    OnAutoStartClicked();
}

// When launching, the command, browse button and mode can be used and the port is read-only. When
// attaching it is the other way round, as only the port is needed.
void CConnectionDlg::OnAutoStartClicked() {
    const bool launching = ControlAs<QCheckBox>(kAutoStartBox)->isChecked();
    ControlAs<QLineEdit>(kCommandBox)->setReadOnly(!launching);
    Control(kBrowseButton)->setEnabled(launching);
    Control(kModeList)->setEnabled(launching);
    ControlAs<QLineEdit>(kPortBox)->setReadOnly(launching);
    // Must come before the cycle, because OnConnectTimer reads the members and not the controls.
    ControlsToMembers();
    StartReconnectCycle();
}

// The chosen program goes into the command box as if typed there: like a
// typed path it is used from the next commit (auto-start box, mode).
void CConnectionDlg::OnBrowseClicked() {
    auto* command = ControlAs<QLineEdit>(kCommandBox);
    // A bare program name would be resolved against the working directory, so only an absolute
    // path in an existing folder sets the starting folder; otherwise it is left empty.
    const QFileInfo current(command->text());
    const FileOpenRequest request{QStringLiteral("Dralo Command"), QString::fromLatin1(kIdeProgramFilter),
                                  current.isAbsolute() && current.dir().exists() ? current.absolutePath() : QString()};
    if (const std::optional<QString> chosen = get_open_file_name(this, request))
        command->setText(QDir::toNativeSeparators(*chosen));
}

void CConnectionDlg::OnModeChanged() {
    ControlsToMembers();
    StartReconnectCycle();
}

// Starting a running timer begins its interval again. Two changes in quick succession thus post
// two closes but a single open, with the values of the second change.
void CConnectionDlg::StartReconnectCycle() {
    Context().PostRequest(close_request(Context().CurrentHandle(), false));
    connect_timer_.start();
}

void CConnectionDlg::OnConnectTimer() {
    connect_timer_.stop();
    if (auto_start_) {
        // Port 0 leaves the choice to the library, which picks one from its pool for the IDE it
        // launches.
        Context().PostRequest(open_request(0, mode_, command_path_.toStdString()));
    } else {
        // Attaching needs the port alone, so mode is 0 and the path is empty.
        Context().PostRequest(open_request(port_, 0, {}));
    }
}

}  // namespace rako::tester
