// Helpers of the shell's tests: settings in a temporary store (never the
// user's own), the simulated IDE as a child process on a port the system
// picks, a recorder of notifications, and the main log read back as texts.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <mutex>
#include <vector>

#include "notification_hand_over.h"
#include "request_record.h"

class CRurudozSLOGBox;
class TraceEvent;
class QWidget;

namespace rako::tester {
class CDialog;
class CConnectionDlg;
}  // namespace rako::tester

namespace rako::tester::test {

// The simulated IDE's program, as built beside the tests.
QString simulated_ide_program();

// A TCP port on 127.0.0.1 that nothing listens on at the moment of the call.
int free_loopback_port();

// Process ids of this process's children whose program is named name.
QList<qint64> child_processes(const QString& name);

// The controls of a dialog whose text does not fit them or that stand
// outside the dialog or reach out of the group box they start in, each as
// "id or text: what is wrong"; empty for a clean layout.
QStringList layout_faults(const CDialog& dialog);

// The reconnect timer's interval once ShortenConnectTimer has set it.
inline constexpr int kShortConnectTimerMs = 100;

// Checks that the connection page's reconnect timer is as shipped (single
// shot, a second) and sets it to kShortConnectTimerMs for the rest of the
// page's life, restarting it if it runs: a test that waits for attempts sees
// the same cycle sooner. False, with nothing changed, if it is not as shipped.
bool shorten_connect_timer(CConnectionDlg& page);

// Points the settings store at a fresh temporary folder for the life of the
// object; clear() empties it.
class TemporarySettings {
  public:
    TemporarySettings();
    ~TemporarySettings();
    QString Path() const { return dir_.path(); }
    void Clear();
    // Where the tester's values end up; never below the user's home.
    QString File() const;
    // A manual connection to the given port (no auto-start).
    void ConnectManuallyTo(int port);

  private:
    QTemporaryDir dir_;
};

// The simulated IDE, started by the test (not by the library).
class SimulatedIde {
  public:
    ~SimulatedIde();
    // Starts on a port the system picks (port 0), or again on the last one.
    // With logClients it logs the clients it accepts (clientCount).
    bool Start(bool log_clients = false);
    // Options for every later start, e.g. "--pace-ms=100".
    void SetOptions(const QStringList& options) { options_ = options; }
    bool Restart();
    int ClientCount();
    void Kill();
    int Port() const { return port_; }

  private:
    bool Launch(int port, bool log_clients);
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
    QString log_;
    QStringList options_;
};

// Keeps the notifications it is handed, on whatever thread the hand-over
// runs them.
class NotificationRecorder : public NotificationSink {
  public:
    void OnNotification(Notification& notification) override;
    std::vector<Notification> Taken();
    size_t Count();

  private:
    std::mutex mutex_;
    std::vector<Notification> seen_;
};

// The text a recorded log or Vantor line carries.
QString line_text(const Notification& notification);

// The texts of the log's entries (their lines joined by line feeds), from
// entry `first` on.
QStringList entry_texts(const CRurudozSLOGBox& log, int first = 0);
// Whether some entry's text starts with prefix.
bool has_entry_starting_with(const CRurudozSLOGBox& log, const QString& prefix);
// How many entries start with prefix, or hold part.
int count_entries_starting_with(const CRurudozSLOGBox& log, const QString& prefix);
int count_entries_containing(const CRurudozSLOGBox& log, const QString& part);
// The entries (their first lines) whose text holds every part, in log order.
std::vector<const TraceEvent*> entries_with(const CRurudozSLOGBox& log, const QStringList& parts);

// Copies examples/project (the Blinky project) into folder; false when a
// file could not be copied.
bool copy_example_project(const QString& folder);
// A PRJ_LOAD request for the project file at path.
RequestRecord load_project_request(const QString& path, int32_t handle);

}  // namespace rako::tester::test
