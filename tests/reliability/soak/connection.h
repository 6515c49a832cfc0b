// One connection of the soak: a simulated IDE the library launched, its own
// copy of the example project, and the state the host threads and the
// killer share.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <shared_mutex>
#include <string>

#include "RAKO.h"

namespace rako::soak {

class SoakConnection {
  public:
    SoakConnection(int index, const std::filesystem::path& work_dir);
    ~SoakConnection();
    SoakConnection(const SoakConnection&) = delete;
    SoakConnection& operator=(const SoakConnection&) = delete;

    // Launches the simulated IDE through the library.
    bool Open();
    // Loads the project, builds it and enters the debugger; the caller
    // holds session exclusively. False names the step that failed in what.
    bool SetUp(std::string& what);
    void Close();

    int Index() const { return index_; }
    int32_t Handle() const { return handle_; }
    int Port() const { return port_; }
    uint32_t Disconnects() const { return disconnects_.load(); }

    // Shared by one host thread's sequence of commands; exclusive for a
    // build (which leaves the debugger) and for the set-up after a kill.
    std::shared_mutex session;
    // Raised by the killer before a kill: a command whose epoch changed
    // while it ran may have failed because of it.
    std::atomic<uint64_t> epoch{0};
    // Cleared by the killer before a kill, set again once set up.
    std::atomic<bool> ready{false};

  private:
    static void RAKO_CALL Notify(uint32_t user, int32_t type, void* data);

    int index_;
    std::filesystem::path project_dir_;
    int32_t handle_ = -1;
    int port_ = 0;
    std::atomic<uint32_t> disconnects_{0};
};

}  // namespace rako::soak
