// RAKO Tester: drives every operation of the RAKO library by hand against a
// running Dralo IDE (or the simulated one).
#include <QApplication>

#include "tester_app.h"

#ifdef RAKO_TESTER_HAS_TABS
#include "register_tabs.h"
#endif

int main(int argc, char** argv) {
    QApplication application(argc, argv);
#ifdef RAKO_TESTER_HAS_TABS
    rako::tester::RegisterTabPages();
#endif
    rako::tester::CRAKOTesterApp app;
    return app.InitInstance();
}
