// The application: starts the sockets layer, selects the settings' company
// key and runs the main dialog once, modally; the program ends with it.
#pragma once

namespace rako::tester {

class CRAKOTesterApp {
  public:
    // Runs the whole program on the calling (GUI) thread; returns its exit
    // status (0; 1 when the sockets layer cannot be started).
    int InitInstance();
};

}  // namespace rako::tester
