#include "late_answers.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "RAKO.h"
#include "test_ide.h"

namespace rako::soak {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kThreads = 4;
// Every fifth read is answered half a second after the library gave up on
// it; the IDE reads nothing meanwhile, so the reads behind it wait too.
constexpr int kLateEvery = 5;
constexpr int kLateMs = 5500;
constexpr uint32_t kChunk = 64;

// Reads at addresses only this thread uses; the test IDE echoes the
// request, so an answer names the read it belongs to.
void reader(int32_t h, int index, Clock::time_point deadline, Figures& f) {
    std::vector<unsigned char> request(sizeof(AMEM) + kChunk);
    auto* m = reinterpret_cast<AMEM*>(request.data());
    for (uint64_t n = 0; Clock::now() < deadline; ++n) {
        const uint64_t address = (uint64_t(index + 1) << 32) | n;
        std::memset(request.data(), 0, request.size());
        m->nAddr = address;
        m->nBytes = kChunk;
        f.late_phase_commands++;
        const int32_t r = RAKO_DBG_MEM_READ(h, m, uint32_t(request.size()));
        if (r == RAKO_STATUS_TIMEOUT) {
            f.late_phase_timeouts++;
        } else if (r != RAKO_STATUS_SUCCESS) {
            f.failed_otherwise++;
            f.Note("late-answer phase: read returned " + std::to_string(r));
        } else if (m->nAddr != address) {
            f.wrong_matches++;
            f.Note("late-answer phase: a read completed with another read's answer");
        }
    }
}

}  // namespace

void run_late_answer_phase(std::chrono::seconds duration, Figures& f) {
    test::TestIde ide;
    test::Script echo;
    echo.echo = true;
    echo.delay_ms = kLateMs;
    echo.delay_every = kLateEvery;
    ide.On(DBG_MEM_READ, echo);
    int32_t h = -1, port = ide.Port();
    if (RAKO_OpenConnection(nullptr, &h, &port, nullptr, RAKO_MODE_NORMAL, nullptr, 0, nullptr, 0, nullptr) !=
        RAKO_STATUS_SUCCESS) {
        f.failed_otherwise++;
        f.Note("late-answer phase: open failed");
        return;
    }
    const auto deadline = Clock::now() + duration;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) threads.emplace_back(reader, h, i, deadline, std::ref(f));
    for (auto& t : threads) t.join();
    RAKO_CloseConnection(h, 0);
}

}  // namespace rako::soak
