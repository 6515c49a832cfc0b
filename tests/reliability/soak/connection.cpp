/*
 * Gives a soak connection its own copy of the example project and takes it through launch, load,
 * build and debugger entry. Open passes the index as the user value, which Notify uses to find the
 * object in g_by_index and count the loss. SetUp needs an open handle and can run again on the
 * same handle once the IDE was restarted.
 */
#include "connection.h"

#include <cstring>
#include <vector>

#include "server/wire_server.h"

namespace rako::soak {

namespace {

// The callback finds its connection by the user value.
SoakConnection* g_by_index[RAKO_MAX_CONNECTIONS] = {};

// PRJDATA with one name.
std::vector<unsigned char> prjdata(const std::string& name) {
    // Eight zero bytes precede the name, and the first four then take its length with the
    // terminating zero: "ab" gives length 3 in an 11-byte buffer.
    std::vector<unsigned char> d(8, 0);
    d.insert(d.end(), name.begin(), name.end());
    d.push_back(0);
    uint32_t len = uint32_t(d.size() - 8);
    std::memcpy(d.data(), &len, 4);
    return d;
}

}  // namespace

SoakConnection::SoakConnection(int index, const std::filesystem::path& work_dir)
    : index_(index), project_dir_(work_dir / ("connection" + std::to_string(index))) {
    // An earlier copy must go first, since the recursive copy below fails on files that already
    // exist.
    std::filesystem::remove_all(project_dir_);
    std::filesystem::create_directories(work_dir);
    std::filesystem::copy(RAKO_EXAMPLE_PROJECT_DIR, project_dir_, std::filesystem::copy_options::recursive);
    g_by_index[index] = this;
}

SoakConnection::~SoakConnection() {
    g_by_index[index_] = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(project_dir_, ec);
}

void RAKO_CALL SoakConnection::Notify(uint32_t user, int32_t type, void*) {
    if (type != RAKO_CB_DISCONNECTED || user >= RAKO_MAX_CONNECTIONS || !g_by_index[user]) return;
    g_by_index[user]->disconnects_++;
}

bool SoakConnection::Open() {
    port_ = server::Listener(0).Port();  // free now
    int32_t p = port_;
    return RAKO_OpenConnection(nullptr, &handle_, &p, RAKO_SIM_PROGRAM, RAKO_MODE_NORMAL, &Notify, uint32_t(index_),
                               nullptr, 0, nullptr) == RAKO_STATUS_SUCCESS;
}

bool SoakConnection::SetUp(std::string& what) {
    auto project = prjdata((project_dir_ / "blinky.dr2").string());
    if (RAKO_PRJ_LOAD(handle_, reinterpret_cast<PRJDATA*>(project.data()), uint32_t(project.size())) !=
        RAKO_STATUS_SUCCESS) {
        what = "load";
        return false;
    }
    if (RAKO_PRJ_BUILD(handle_, 1) != RAKO_STATUS_SUCCESS) {
        what = "build";
        return false;
    }
    if (RAKO_DBG_ENTER(handle_) != RAKO_STATUS_SUCCESS) {
        what = "debugger entry";
        return false;
    }
    return true;
}

void SoakConnection::Close() {
    if (handle_ >= 0) RAKO_CloseConnection(handle_, 0);
    // The reset makes a second Close do nothing.
    handle_ = -1;
}

}  // namespace rako::soak
