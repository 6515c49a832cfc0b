#include "tester_app.h"

#include <QApplication>
#include <memory>

#include "app_icon.h"
#include "dialog_layer/message_box.h"
#include "dialog_layer/settings_store.h"
#include "main_dialog.h"

#ifdef _WIN32
#  include <winsock2.h>
#endif

namespace rako::tester {

namespace {
// The process's sockets layer: Winsock on Windows, nothing to start on POSIX.
bool start_sockets() {
#ifdef _WIN32
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
#else
    return true;
#endif
}
}  // namespace

int CRAKOTesterApp::InitInstance() {
    if (!start_sockets()) {
        show_message_box(nullptr, QStringLiteral("Initialization of Windows-Sockets failed."));
        return 1;
    }
    QCoreApplication::setOrganizationName(QString::fromLatin1(settings::kCompanyKey));
    QApplication::setWindowIcon(application_icon());
    auto dialog = std::make_unique<CRAKOTesterDlg>();
    dialog->exec();
    // Destroying the dialog destroys its pages; the Connection page stores
    // its settings then, after the library has been shut down.
    dialog.reset();
    return 0;
}

}  // namespace rako::tester
