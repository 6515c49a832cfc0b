// RAKO Tester: drives every operation of the RAKO library by hand against a
// running Dralo IDE (or the simulated one).
#include <QApplication>

#include "register_tabs.h"
#include "tester_app.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    rako::tester::register_tab_pages();
    rako::tester::CRAKOTesterApp app;
    return app.InitInstance();
}
