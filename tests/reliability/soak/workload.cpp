/*
 * Runs one host thread's random mix of commands against a connection and checks that each answer
 * fits the request this thread made. HostThread picks a step and takes the session lock, shared
 * for ordinary sequences and exclusive for a build. A Sequence then issues the calls, judges
 * results and contents, and feeds Figures. Failures are excused when the connection's epoch moved
 * since the sequence began, so a Sequence must be created before ready is checked. Threads on one
 * connection use different addresses, expressions and functions, which is what exposes a mixed-up
 * answer.
 */
#include "workload.h"

#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "breakpoint_request.h"

namespace rako::soak {

namespace {

using Clock = std::chrono::steady_clock;

// Per thread: a RAM area nothing else touches, and a function to break on.
constexpr uint64_t kRamArea = 0x20004000;
constexpr uint64_t kAreaSize = 0x400;
// Must divide kAreaSize: 0x400 / 256 gives four chunks in a thread's area.
constexpr uint32_t kChunk = 256;
// Indexed by the thread's index, so a connection can have at most four host threads unless names
// are added.
constexpr const char* kBreakFunctions[] = {"led_init", "led_toggle", "delay", "main"};
// Room for the one breakpoint that each thread of a connection holds at a time; with four threads,
// half the slots stay free.
constexpr int kBreakpointSlots = 8;

// One sequence of commands on the connection, judged as a whole: a result
// or an answer that is not the expected one counts against the library
// unless the connection's IDE was killed while the sequence ran.
class Sequence {
  public:
    Sequence(SoakConnection& c, Figures& f) : c_(c), f_(f), epoch_(c.epoch.load()) {}

    int32_t H() const { return c_.Handle(); }
    bool Disturbed() const { return c_.epoch.load() != epoch_; }

    // A call's result; false ends the sequence.
    bool Call(int32_t result, int32_t wanted, const char* what) {
        // The library call has already returned here, as it is evaluated as the argument. Checking
        // the epoch now therefore also catches a kill that came while the call was running.
        f_.commands_issued++;
        if (result == wanted) return true;
        if (Disturbed()) {
            f_.failed_to_killed_ide++;
        } else {
            f_.failed_otherwise++;
            f_.Note(std::string(what) + " returned " + std::to_string(result) + " on connection " +
                    std::to_string(c_.Index()) + Detail());
        }
        return false;
    }
    // An answer's content: one that belongs to another request.
    bool Answer(bool matches, const char* what) {
        if (matches) return true;
        // After a kill a mismatch still ends the sequence, but is not counted, because the answer
        // may come from the new IDE.
        if (!Disturbed()) {
            f_.wrong_matches++;
            f_.Note(std::string("answer to ") + what + " belongs to another request on connection " +
                    std::to_string(c_.Index()));
        }
        return false;
    }
    void Bytes(uint64_t verified, uint64_t differing) {
        // A kill between write and read leaves the new IDE without the written data, so neither
        // figure may take in this chunk.
        if (Disturbed()) return;
        f_.bytes_verified += verified;
        f_.bytes_differing += differing;
        if (differing)
            f_.Note(std::to_string(differing) + " bytes read back differ on connection " + std::to_string(c_.Index()));
    }

  private:
    std::string Detail() {
        uint32_t command = 0, status = 0;
        char text[RAKO_ERROR_TEXT_MAX] = {};
        if (RAKO_GetLastError(c_.Handle(), &command, &status, text, sizeof text) != RAKO_STATUS_SUCCESS) return {};
        // Trailing newlines are cut so that they do not break up the note.
        std::string t = text;
        while (!t.empty() && t.back() == '\n') t.pop_back();
        return " (command 0x" + std::to_string(command) + ", status " + std::to_string(status) + ": " + t + ")";
    }

    SoakConnection& c_;
    Figures& f_;
    uint64_t epoch_;
};

class HostThread {
  public:
    // The seed differs for each thread while index stays below 16, and it repeats from run to run:
    // connection 2, thread 3 gets 36.
    HostThread(SoakConnection& c, int index, Figures& f)
        : c_(c), index_(index), f_(f), rng_(uint32_t(c.Index() * 16 + index + 1)) {}

    void Step() {
        const uint32_t pick = rng_() % 100;
        // Of 100 picks, 1 builds, 44 are simple commands, 35 use memory and 20 use breakpoints.
        // Build goes before the shared lock because it takes the same mutex exclusively and would
        // otherwise wait for itself.
        if (pick < 1) return Build();
        std::shared_lock<std::shared_mutex> g(c_.session);
        // The epoch is taken before readiness is seen (the killer clears
        // readiness before it raises the epoch): a sequence that finds the
        // connection ready and is hit by a kill sees the epoch change.
        Sequence s(c_, f_);
        if (!c_.ready) return;
        if (pick < 45) return Simple(s);
        if (pick < 80) return Memory(s);
        Breakpoints(s);
    }

  private:
    void Simple(Sequence& s) {
        switch (rng_() % 4) {
            case 0:
                // The unlock is sent only when the lock succeeded.
                s.Call(RAKO_GEN_UI_LOCK(s.H()), RAKO_STATUS_SUCCESS, "GEN_UI_LOCK") &&
                    s.Call(RAKO_GEN_UI_UNLOCK(s.H()), RAKO_STATUS_SUCCESS, "GEN_UI_UNLOCK");
                return;
            case 1: {
                uint32_t major = 0, minor = 0;
                if (s.Call(RAKO_GEN_DRWIRE_VERSION(s.H(), &major, &minor), RAKO_STATUS_SUCCESS, "GEN_GET_VERSION"))
                    s.Answer(major == 2 && minor == 7, "GEN_GET_VERSION");
                return;
            }
            case 2: {
                // Starts at -1 so that an output left unwritten is not taken for the expected 0.
                int32_t running = -1;
                if (s.Call(RAKO_DBG_STATUS(s.H(), &running), RAKO_STATUS_SUCCESS, "DBG_STATUS"))
                    s.Answer(running == 0, "DBG_STATUS");
                return;
            }
            default:
                return Expression(s);
        }
    }

    // An expression only this thread asks, with a value only it gets.
    void Expression(Sequence& s) {
        // As b stays below 100000 it never reaches the digits of a, so the value names its asker:
        // connection 2, thread 3 with b = 4567 asks 203*100000+4567 and expects 20304567.
        const int32_t a = int32_t(c_.Index() * 100 + index_), b = int32_t(rng_() % 100000);
        const std::string text = std::to_string(a) + "*100000+" + std::to_string(b);
        VSET v{};
        v.str.nLen = int32_t(text.size());
        std::memcpy(v.str.szStr, text.c_str(), text.size() + 1);
        if (!s.Call(RAKO_DBG_CALC_EXPRESSION(s.H(), &v, sizeof v), RAKO_STATUS_SUCCESS, "DBG_CALC_EXPRESSION")) return;
        const int64_t want = int64_t(a) * 100000 + b;
        // The answer's type decides which member of the value holds the result; the 32-bit ones
        // are widened for the comparison.
        const int64_t got = v.val.vType == VTT_int || v.val.vType == VTT_uint ? v.val.value.i32 : v.val.value.i64;
        s.Answer(got == want && std::string(v.str.szStr, size_t(std::max(v.str.nLen, 0))) == text,
                 "DBG_CALC_EXPRESSION");
    }

    void Memory(Sequence& s) {
        // Picks one of the four chunks in this thread's area: thread 2 with chunk 3 gets
        // 0x20004000 + 0x800 + 0x300 = 0x20004B00. Other connections use the same addresses, but
        // in an IDE of their own.
        const uint64_t address = kRamArea + uint64_t(index_) * kAreaSize + (rng_() % (kAreaSize / kChunk)) * kChunk;
        std::vector<unsigned char> request(24 + kChunk), written(kChunk);
        for (auto& b : written) b = uint8_t(rng_());
        auto* m = reinterpret_cast<AMEM*>(request.data());
        m->nAddr = address;
        m->nBytes = kChunk;
        std::memcpy(m->aBytes, written.data(), kChunk);
        if (!s.Call(RAKO_DBG_MEM_WRITE(s.H(), m, uint32_t(request.size())), RAKO_STATUS_SUCCESS, "DBG_MEM_WRITE") ||
            !s.Answer(m->nAddr == address && m->nErr == 0, "DBG_MEM_WRITE"))
            return;
        // Wipes the data just written, or a read that filled in nothing would compare as equal.
        std::memset(request.data(), 0, request.size());
        m->nAddr = address;
        m->nBytes = kChunk;
        if (!s.Call(RAKO_DBG_MEM_READ(s.H(), m, uint32_t(request.size())), RAKO_STATUS_SUCCESS, "DBG_MEM_READ") ||
            !s.Answer(m->nAddr == address && m->nBytes == kChunk && m->nErr == 0, "DBG_MEM_READ"))
            return;
        uint64_t differing = 0;
        for (uint32_t i = 0; i < kChunk; ++i) differing += m->aBytes[i] != written[i];
        s.Bytes(kChunk, differing);
    }

    // Create, disable, list, delete, list: each answer must be about this
    // thread's breakpoint.
    void Breakpoints(Sequence& s) {
        const std::string expr = kBreakFunctions[index_];
        test::BreakpointRequest p = test::exec_breakpoint(expr);
        BKRSP made{};
        uint32_t len = sizeof made;
        if (!s.Call(RAKO_DBG_CREATE_BP(s.H(), &p.record, p.length, &made, &len), RAKO_STATUS_SUCCESS,
                    "DBG_CREATE_BP") ||
            !s.Answer(std::string(made.szExpr) == expr && made.eType == BRKTYPE_EXEC, "DBG_CREATE_BP"))
            return;
        BKCHG change{};
        change.eChange = CHG_DISABLEBP;
        // The tick mark from the create answer identifies the breakpoint in the change requests
        // and the listings that follow.
        change.nTickMark = made.nTickMark;
        BKRSP changed{};
        len = sizeof changed;
        if (!s.Call(RAKO_DBG_CHANGE_BP(s.H(), &change, sizeof change, &changed, &len), RAKO_STATUS_SUCCESS,
                    "DBG_CHANGE_BP") ||
            !s.Answer(changed.nTickMark == made.nTickMark && changed.bEnabled == 0, "DBG_CHANGE_BP"))
            return;
        if (!Listed(s, made.nTickMark, true)) return;
        change.eChange = CHG_KILLBP;
        // The length is passed by address, so it is set to the full size again before the record
        // is reused.
        len = sizeof changed;
        if (!s.Call(RAKO_DBG_CHANGE_BP(s.H(), &change, sizeof change, &changed, &len), RAKO_STATUS_SUCCESS,
                    "DBG_CHANGE_BP") ||
            !s.Answer(changed.nTickMark == made.nTickMark, "DBG_CHANGE_BP"))
            return;
        if (Listed(s, made.nTickMark, false)) f_.breakpoint_rounds++;
    }

    // Whether the enumeration shows the breakpoint (disabled) when present
    // is expected, and not at all otherwise.
    bool Listed(Sequence& s, uint32_t tick, bool present) {
        std::vector<BKRSP> slots(kBreakpointSlots);
        // count carries the capacity in and the number of entries out, and index says which slot
        // each entry is in.
        int32_t index[kBreakpointSlots], count = kBreakpointSlots;
        if (!s.Call(RAKO_DBG_ENUMERATE_BP(s.H(), slots.data(), index, &count), RAKO_STATUS_SUCCESS, "DBG_ENUMERATE_BP"))
            return false;
        // as_expected stays true when no entry has the tick mark, so after the delete the verdict
        // rests on found being false.
        bool found = false, as_expected = true;
        for (int32_t i = 0; i < count; ++i) {
            const BKRSP& b = slots[size_t(index[i])];
            if (b.nTickMark != tick) continue;
            found = true;
            as_expected = b.bEnabled == 0 && std::string(b.szExpr) == kBreakFunctions[index_];
        }
        return s.Answer(found == present && as_expected, "DBG_ENUMERATE_BP");
    }

    // Leaves the debugger; nobody else may run in between until the
    // debugger is entered again.
    void Build() {
        // Waits until every running sequence on this connection has ended, as those need the
        // debugger that the build leaves.
        std::unique_lock<std::shared_mutex> g(c_.session);
        Sequence s(c_, f_);
        if (!c_.ready) return;
        if (!s.Call(RAKO_PRJ_BUILD(s.H(), rng_() % 2), RAKO_STATUS_SUCCESS, "PRJ_BUILD")) return;
        uint32_t size = 0;
        if (!s.Call(RAKO_GetBuildOutputSize(s.H(), &size), RAKO_STATUS_SUCCESS, "GetBuildOutputSize")) return;
        std::string text(size, '\0');
        // Either text is accepted because the random flag above varies the kind of build, and one
        // with nothing to do reports the target as up to date.
        if (!s.Call(RAKO_GetBuildOutput(s.H(), text.data(), size), RAKO_STATUS_SUCCESS, "GetBuildOutput") ||
            !s.Answer(text.find("0 Error(s)") != std::string::npos || text.find("is up to date") != std::string::npos,
                      "PRJ_BUILD"))
            return;
        f_.builds++;
        // The debugger is entered again while the lock is still held, so the next sequence finds
        // it as it expects.
        s.Call(RAKO_DBG_ENTER(s.H()), RAKO_STATUS_SUCCESS, "DBG_ENTER");
    }

    SoakConnection& c_;
    int index_;
    Figures& f_;
    std::mt19937 rng_;
};

}  // namespace

void run_host_thread(SoakConnection& c, int thread_index, Clock::time_point deadline, Figures& f) {
    // The generator belongs to this one thread and so needs no lock.
    HostThread t(c, thread_index, f);
    while (Clock::now() < deadline) {
        // Polls without the lock while the connection is being restored; Step checks again under
        // it. The deadline is looked at only between steps, so a sequence under way is completed.
        if (!c.ready) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        t.Step();
    }
}

}  // namespace rako::soak
