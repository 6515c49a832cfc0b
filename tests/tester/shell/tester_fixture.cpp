/*
 * Gives the tests a temporary settings store, a simulated IDE process, a recorder of notifications
 * and readers for the log box. SimulatedIde lets the program choose its port on the first start,
 * remembers it, and uses it again on a restart. NotificationRecorder gathers copies under a mutex
 * until Taken empties it. The counting helpers build on entry_texts, which joins the lines of one
 * entry. A TemporarySettings must exist before the store is opened, because QSettings::setPath
 * does not affect objects that already exist.
 */
#include "tester_fixture.h"

#include <QAbstractButton>
#include <algorithm>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

#include "connection_dialog.h"
#include "dialog_layer/dialog.h"
#include "dialog_layer/settings_store.h"
#include "notifications.h"
#include "rurudozs_log_box.h"
#include "settings_names.h"

namespace rako::tester::test {

QString simulated_ide_program() { return QStringLiteral(RAKO_SIM_PROGRAM); }

// The address leaves the port at 0, so the system picks a free one on bind and getsockname tells
// which. The socket is closed before the return, so the port is not reserved for the caller. 0
// means failure.
int free_loopback_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(s);
    return port;
}

QList<qint64> child_processes(const QString& name) {
    QList<qint64> children;
    const qint64 self = ::getpid();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process may end between the listing and this call; its file is then gone and the entry
        // is skipped.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (comm) state ppid ...": the name may hold blanks and brackets.
        const QString line = QString::fromLocal8Bit(stat.readAll());
        const qsizetype open = line.indexOf(QLatin1Char('('));
        const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < open) continue;
        // close + 2 steps over the bracket and the blank. From "42 (a b) S 7 ..." this leaves "S",
        // the state, at 0 and "7", the parent, at 1.
        const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
        // A child that has ended but is not yet reaped (state Z) is gone.
        if (rest.size() < 2 || rest[0] == QStringLiteral("Z")) continue;
        // Linux keeps at most 15 characters of the name here, so the wanted name is cut to the
        // same length before comparing.
        if (line.mid(open + 1, close - open - 1) == name.left(15) && rest[1].toLongLong() == self) children << pid;
    }
    return children;
}

namespace {
// What a control needs to show its text in one line: the text itself and,
// for buttons, the style's margins and frame; 0 for other controls.
int text_width(const QWidget* control, const QString& text) {
    if (text.isEmpty()) return 0;
    const int advance = control->fontMetrics().horizontalAdvance(text);
    if (qobject_cast<const QLabel*>(control)) return advance;
    // The size hint already includes the box and its spacing as well as the text.
    if (qobject_cast<const QCheckBox*>(control)) return control->sizeHint().width();
    if (qobject_cast<const QPushButton*>(control)) {
        const QStyle* style = control->style();
        return advance + 2 * style->pixelMetric(QStyle::PM_ButtonMargin) +
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    }
    return 0;
}
}  // namespace

// Looks at direct children alone, whose geometry is in the dialog's own coordinates and so can be
// compared with its rect. An empty list means no fault was found.
QStringList layout_faults(const CDialog& dialog) {
    QStringList faults;
    const QRect page = dialog.rect();
    const auto groups = dialog.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isHidden()) continue;
        const QString name =
            control->accessibleDescription().isEmpty() ? control->objectName() : control->accessibleDescription();
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(control)) text = button->text();
        if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
        const QString who = name.isEmpty() ? text : name;
        const QRect place = control->geometry();
        if (!page.contains(place)) faults << who + QStringLiteral(": outside the dialog");
        // Buttons, check boxes and labels show their whole text.
        if (const int needed = text_width(control, text.trimmed()); needed > place.width()) {
            faults << who + QStringLiteral(": text cut (%1 of %2 pixels)").arg(place.width()).arg(needed);
        }
        // Group boxes are left out because each would otherwise be compared with the others and
        // with itself.
        if (qobject_cast<QGroupBox*>(control)) continue;
        for (QGroupBox* group : groups) {
            const QRect inside = group->geometry();
            // A control counts as belonging to a group when its top left corner lies inside. If
            // the group spans x 0 to 99, a control at 90 that is 20 wide is reported; one starting
            // at 100 is not.
            if (inside.contains(place.topLeft()) && !inside.contains(place))
                faults << who + QStringLiteral(": reaches out of ") + group->title();
        }
    }
    return faults;
}

TemporarySettings::TemporarySettings() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
}

TemporarySettings::~TemporarySettings() = default;

QString TemporarySettings::File() const {
    return QSettings(QString::fromLatin1(settings::kCompanyKey), settings::application_key()).fileName();
}

void TemporarySettings::Clear() {
    QSettings store(QString::fromLatin1(settings::kCompanyKey), settings::application_key());
    store.clear();
    // Writes the change out now, so a store opened next does not depend on the event loop having
    // run.
    store.sync();
}

// Call this before the dialog is made: it changes the store, not the controls of an open page.
void TemporarySettings::ConnectManuallyTo(int port) {
    settings::write_int(settings::kConnection, settings::kAuto, 0);
    settings::write_int(settings::kConnection, settings::kPort, port);
}

SimulatedIde::~SimulatedIde() { Kill(); }

// Checks that the timer is single-shot and has its full interval of 1000 ms before shortening it,
// so a test with the short time still notices a change to the real one. On false the timer is
// untouched.
bool shorten_connect_timer(CConnectionDlg& page) {
    auto* timer = page.findChild<QTimer*>(QStringLiteral("connectTimer"));
    if (!timer || !timer->isSingleShot() || timer->interval() != CConnectionDlg::kConnectTimerMs ||
        CConnectionDlg::kConnectTimerMs != 1000)
        return false;
    timer->setInterval(kShortConnectTimerMs);  // a running timer starts over with it
    return true;
}

bool SimulatedIde::Launch(int port, bool log_clients) {
    // A QProcess still held here is destroyed by the assignment, which ends its program, so a
    // further attempt by Restart leaves none running.
    process_ = std::make_unique<QProcess>();
    QStringList arguments = QStringList{QStringLiteral("-s%1").arg(port)} + options_;
    // When clients are logged, the error output stays in the QProcess for ClientCount to read.
    // Otherwise it is forwarded to the test's own.
    if (log_clients) {
        arguments << QStringLiteral("--log=1");
    } else {
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    process_->start(QStringLiteral(RAKO_SIM_PROGRAM), arguments);
    if (!process_->waitForStarted(10000)) return false;
    // With a given port, true means started, not yet listening; Restart adds its own check for
    // that reason.
    if (port != 0) return true;
    // With port 0 the program prints "port N" once it listens.
    while (process_->waitForReadyRead(10000)) {
        const QString line = QString::fromLatin1(process_->readLine()).trimmed();
        if (line.startsWith(QStringLiteral("port "))) {
            // mid(5) skips "port ", so "port 4823" gives 4823. Text that is no number gives 0 and
            // thus false.
            port_ = line.mid(5).toInt();
            return port_ > 0;
        }
    }
    return false;
}

bool SimulatedIde::Start(bool log_clients) { return Launch(0, log_clients); }

int SimulatedIde::ClientCount() {
    // Reading empties the process's buffer, so the text is gathered in log_. The count is of
    // connections made so far, not of clients still connected.
    if (process_) log_ += QString::fromLatin1(process_->readAllStandardError());
    return int(log_.count(QStringLiteral("client connected")));
}

bool SimulatedIde::Restart() {
    Kill();
    // The port may still be held for a moment after the kill.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // A program still running after 200 ms is taken as started; one that ended sooner is tried
        // again, up to 50 times.
        if (Launch(port_, false) && !process_->waitForFinished(200)) return true;
        QTest::qWait(100);
    }
    return false;
}

// Waits for the end, so the child is reaped before the object goes. port_ is kept, because Restart
// needs it.
void SimulatedIde::Kill() {
    if (!process_) return;
    process_->kill();
    process_->waitForFinished(10000);
    process_.reset();
}

void NotificationRecorder::OnNotification(Notification& notification) {
    std::lock_guard<std::mutex> hold(mutex_);
    seen_.push_back(notification);
}

QString line_text(const Notification& notification) {
    if (const auto* line = std::get_if<LogLine>(&notification)) return QString::fromStdString(line->text);
    if (const auto* line = std::get_if<VantorLine>(&notification)) return QString::fromStdString(line->text);
    return {};
}

std::vector<Notification> NotificationRecorder::Taken() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Taking and emptying happen under one lock, so a notification from another thread falls into
    // this batch or the next, not between them.
    return std::exchange(seen_, {});
}

size_t NotificationRecorder::Count() {
    std::lock_guard<std::mutex> hold(mutex_);
    return seen_.size();
}

// first counts entries, not items. The items "header", "a" and its second line "b" give "header"
// and "a\nb", and first = 1 leaves just the latter. A second line without its first is dropped.
QStringList entry_texts(const CRurudozSLOGBox& log, int first) {
    QStringList entries;
    for (int i = 0; i < log.GetCount(); ++i) {
        const TraceEvent* item = log.GetItem(i);
        if (!item) continue;
        if (item->GetLineIndex() == 0) {
            entries << log.GetItemText(i);
        } else if (!entries.isEmpty()) {
            entries.last() += QLatin1Char('\n') + log.GetItemText(i);
        }
    }
    return entries.mid(first);
}

bool has_entry_starting_with(const CRurudozSLOGBox& log, const QString& prefix) {
    for (const QString& entry : entry_texts(log)) {
        if (entry.startsWith(prefix)) return true;
    }
    return false;
}

}  // namespace rako::tester::test

namespace rako::tester::test {

int count_entries_starting_with(const CRurudozSLOGBox& log, const QString& prefix) {
    int n = 0;
    for (const QString& entry : entry_texts(log)) n += entry.startsWith(prefix);
    return n;
}

int count_entries_containing(const CRurudozSLOGBox& log, const QString& part) {
    int n = 0;
    for (const QString& entry : entry_texts(log)) n += entry.contains(part);
    return n;
}

// Searches the first line of an entry only, unlike count_entries_containing, which sees the joined
// text. The pointers refer to the log's own items, so use them before the log is cleared.
std::vector<const TraceEvent*> entries_with(const CRurudozSLOGBox& log, const QStringList& parts) {
    std::vector<const TraceEvent*> found;
    for (int i = 0; i < log.GetCount(); ++i) {
        const TraceEvent* item = log.GetItem(i);
        if (!item || item->GetLineIndex() != 0) continue;
        const QString text = log.GetItemText(i);
        if (std::all_of(parts.begin(), parts.end(), [&](const QString& part) { return text.contains(part); }))
            found.push_back(item);
    }
    return found;
}

bool copy_example_project(const QString& folder) {
    bool copied = QDir(folder).mkpath(QStringLiteral("src"));
    for (const char* file : {"blinky.dr2", "startup.s", "src/led.c", "src/led.h", "src/main.c"}) {
        // QFile::copy does not overwrite, so a file already in the folder makes the result false.
        // The &= still lets the remaining files be copied.
        copied &= QFile::copy(QStringLiteral(RAKO_EXAMPLE_PROJECT_DIR "/") + QLatin1String(file),
                              QDir(folder).filePath(QLatin1String(file)));
    }
    return copied;
}

RequestRecord load_project_request(const QString& path, int32_t handle) {
    // PRJDATA: the text's length, a code word, the NUL-terminated text.
    const QByteArray name = path.toUtf8();
    std::vector<unsigned char> data(8, 0);
    data.insert(data.end(), name.begin(), name.end());
    data.push_back(0);
    // The length counts the closing NUL but not the 8 bytes in front. "a.dr2" gives a length of 6
    // and 14 bytes in all; the second word stays 0.
    const uint32_t length = uint32_t(name.size() + 1);
    std::memcpy(data.data(), &length, sizeof length);
    return command_request(PRJ_LOAD, handle, data.data(), data.size());
}

}  // namespace rako::tester::test
