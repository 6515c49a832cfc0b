/*
 * Finds an IDE program to launch and a port for it to serve on. The program comes from the
 * environment or, failing that, from the folder of the running executable, which each platform
 * reports in its own way. Failures are returned as an empty path or string, false or port 0 rather
 * than thrown, so callers must test for them.
 */
#include "ide_location.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#  include <winsock2.h>
#  include <windows.h>
#else
#  include <arpa/inet.h>
#  include <netinet/in.h>
#  include <sys/socket.h>
#  include <unistd.h>
#endif

namespace rako::cli {

namespace {

std::filesystem::path own_executable() {
#ifdef _WIN32
    wchar_t buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, buf, DWORD(std::size(buf)));
    // A result equal to the buffer size means the path was cut off, so it is treated as unknown.
    if (n == 0 || n >= std::size(buf)) return {};
    return std::filesystem::path(std::wstring(buf, n));
#else
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
#endif
}

#ifdef _WIN32
using SocketHandle = SOCKET;
constexpr SocketHandle kNoSocket = INVALID_SOCKET;
void close_handle(SocketHandle s) { closesocket(s); }
using AddressLength = int;
#else
using SocketHandle = int;
constexpr SocketHandle kNoSocket = -1;
void close_handle(SocketHandle s) { ::close(s); }
using AddressLength = socklen_t;
#endif

}  // namespace

bool path_exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec);
}

std::string simulated_ide_beside_rako() {
    std::filesystem::path self = own_executable();
    if (self.empty()) return {};
#ifdef _WIN32
    std::filesystem::path sim = self.parent_path() / "rako-sim.exe";
#else
    std::filesystem::path sim = self.parent_path() / "rako-sim";
#endif
    std::error_code ec;
    return std::filesystem::is_regular_file(sim, ec) ? sim.string() : std::string();
}

std::string default_ide_program() {
    const char* env = std::getenv("RAKO_IDE");
    // A variable that is set but empty counts as not set.
    return env && *env ? env : simulated_ide_beside_rako();
}

int free_loopback_port() {
    SocketHandle s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == kNoSocket) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system to pick a free port at bind; getsockname then tells which one it was.
    a.sin_port = 0;
    int port = 0;
    AddressLength len = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close_handle(s);
    return port;
}

}  // namespace rako::cli
