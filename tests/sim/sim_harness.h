// Drives the real rako-sim program over TCP: starts it on a free port,
// connects as a client, sends commands and reads what comes back.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "RAKO.h"
#include "platform/platform.h"
#include "process_tools.h"
#include "protocol/frame_reader.h"

namespace rako::simtest {

using Bytes = std::vector<unsigned char>;

// A port nothing listens on now (bound to port 0, then released).
int free_port();

class SimProcess {
  public:
    // Starts "rako-sim -j0 -s<port> extra..." and waits until it accepts.
    explicit SimProcess(std::vector<std::string> extra = {"--pace-ms=0", "--run-ms=1"});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    int Port() const { return port_; }
    bool Ready() const { return ready_; }
    std::chrono::milliseconds ReadyAfter() const { return ready_after_; }
    // Waits for the process to end; its exit code, or nullopt on time-out.
    std::optional<int> WaitExit(int timeout_ms);

  private:
    int port_;
    test::Program program_;
    bool ready_ = false;
    std::chrono::milliseconds ready_after_{0};
};

struct Msg {
    uint32_t code = 0;
    Bytes data;
    uint32_t U32(size_t offset) const;
    uint64_t U64(size_t offset) const;
    uint32_t Word() const { return U32(0); }
    uint32_t Status() const { return U32(4); }
    // The detail text of a failure (length at 16, text from 20).
    std::string Detail() const;
    // The text of a PRJ_BUILD_OUTPUT.
    std::string Output() const;
};

class SimClient {
  public:
    explicit SimClient(int port);
    ~SimClient();
    bool Connected() const { return socket_ != platform::kNoSocket; }
    void Send(uint32_t code, const Bytes& data = {});
    void SendRaw(const Bytes& bytes);
    // The next message; nullopt when none comes in time or the stream ends.
    std::optional<Msg> Next(int timeout_ms = 3000);
    // True when the server closed the stream within the time.
    bool ClosedByServer(int timeout_ms = 3000);
    // Sends a command and returns its CMD_RESPONSE; other messages that
    // come first are kept for later next() calls.
    Msg Command(uint32_t code, const Bytes& data = {}, int timeout_ms = 5000);
    // The next message whose code (or, for ASYNC_MSG, kind) is wanted;
    // skipped messages are returned through skipped when given.
    std::optional<Msg> Until(uint32_t code, int timeout_ms = 3000, std::vector<Msg>* skipped = nullptr);

  private:
    platform::Socket socket_;
    wire::FrameReader reader_;
    std::deque<Msg> pending_;  // framed, not yet handed out
    bool closed_ = false;
};

// Record builders.
Bytes u32le(uint32_t v);
Bytes cat(std::initializer_list<Bytes> parts);
Bytes text0(const std::string& s);  // the characters and a NUL
Bytes prjdata(const std::vector<std::string>& names);
Bytes sstr(const std::string& s);
Bytes vset(const std::string& s);
Bytes amem(uint64_t address, uint32_t n, const Bytes& data = {});
Bytes bkparm(uint32_t type, const std::string& expression, uint32_t count = 1);

// A build command and what it sent until its completion.
struct BuildRun {
    Msg response;
    std::vector<std::string> lines;
    std::optional<uint32_t> code;
    bool HasLine(const std::string& text) const;
};
// line_timeout_ms bounds the wait for each message.
BuildRun run_build(SimClient& c, uint32_t command, int line_timeout_ms = 3000);
// Loads a project and waits for its successful completion.
// Loads a project; timeout_ms bounds its answer and its completion each.
void load(SimClient& c, const std::string& path, int timeout_ms = 3000);

// A small project of a C and an assembler source, and its start-up code.
inline const char* k_project_head = "[project]\nname = T\noutput = t\n[group Src]\nfile = main.c\nfile = boot.s\n";
inline const char* k_boot = "    .global Reset_Handler\nReset_Handler:\n    bl main\n    b .\n";

// A throw-away project folder with the given files (name -> text).
using Files = std::vector<std::pair<std::string, std::string>>;
class TempProject {
  public:
    explicit TempProject(const Files& files);
    ~TempProject();
    std::filesystem::path Path(const std::string& name) const { return dir_ / name; }

  private:
    std::filesystem::path dir_;
};

// The example project of the repository.
std::string example_project();

}  // namespace rako::simtest
