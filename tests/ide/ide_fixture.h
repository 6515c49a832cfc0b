// Shared set-up for tests that drive the library against the test IDE.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "RAKO.h"
#include "last_error.h"
#include "test_ide.h"

namespace rako::test {

// Polls cond until it holds or timeout_ms passes.
template <class Cond>
bool eventually(Cond cond, int timeout_ms = 3000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// What the notification callback saw.
struct Notifications {
    std::mutex mu;
    std::vector<std::pair<int32_t, Bytes>> seen;  // type, message bytes (or handle)
    std::vector<uint32_t> users;

    static void RAKO_CALL Callback(uint32_t user, int32_t type, void* data);
    static Notifications* current;

    size_t Count(int32_t type) {
        std::lock_guard<std::mutex> g(mu);
        size_t n = 0;
        for (auto& s : seen) n += s.first == type;
        return n;
    }
};

// The library initialised with an empty pool and one connection to a test IDE.
class IdeTest : public ::testing::Test {
  protected:
    LastError GetLastError() { return read_last_error(handle_); }

    void SetUp() override { ASSERT_EQ(RAKO_Init(0, 0), RAKO_STATUS_SUCCESS); }
    void TearDown() override {
        RAKO_UnInit();
        Notifications::current = nullptr;
    }
    // Opens to ide; with_callback registers the Notifications callback.
    int32_t Open(bool with_callback = false, RAKO_LOG_CB log = nullptr) {
        if (with_callback) Notifications::current = &notes_;
        return Open(with_callback ? &Notifications::Callback : nullptr, log);
    }
    // Opens to ide with a callback of the test's own.
    int32_t Open(RAKO_NOTIFY_CB notify, RAKO_LOG_CB log = nullptr) {
        int32_t port = ide_.Port();
        int32_t r = RAKO_OpenConnection(nullptr, &handle_, &port, nullptr, 0, notify, 77, nullptr, 0, log);
        if (r == RAKO_STATUS_SUCCESS) ide_.WaitClients(1);
        return r;
    }

    TestIde ide_;
    Notifications notes_;
    int32_t handle_ = -1;
};

// A raw message built by the library's own builder.
inline std::unique_ptr<DRWIRE_MSG> raw_message(uint32_t code, const Bytes& data = {}) {
    auto m = std::make_unique<DRWIRE_MSG>();
    RAKO_CreateMsg(m.get(), code, uint32_t(data.size()), data.empty() ? nullptr : data.data());
    return m;
}

}  // namespace rako::test
