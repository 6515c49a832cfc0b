// What the soak counts, from every thread at once, and its verdict.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace rako::soak {

struct Figures {
    std::atomic<uint64_t> commands_issued{0};
    std::atomic<uint64_t> failed_to_killed_ide{0};  // while their IDE was being killed
    std::atomic<uint64_t> failed_otherwise{0};
    std::atomic<uint64_t> wrong_matches{0};  // answers that belong to another request
    std::atomic<uint64_t> bytes_verified{0};
    std::atomic<uint64_t> bytes_differing{0};
    std::atomic<uint64_t> builds{0};
    std::atomic<uint64_t> breakpoint_rounds{0};
    std::atomic<uint64_t> ide_kills{0};
    std::atomic<uint64_t> disconnect_notifications{0};
    std::atomic<uint64_t> restore_failures{0};
    std::atomic<uint64_t> late_phase_commands{0};  // reads against an IDE that answers some late
    std::atomic<uint64_t> late_phase_timeouts{0};
    size_t resident_start = 0;
    size_t resident_loaded = 0;  // every connection open and set up
    size_t resident_end = 0;

    // Keeps the first few descriptions of what went wrong.
    void Note(const std::string& what);
    void Print(int seconds) const;
    bool Passed() const;

  private:
    mutable std::mutex notes_lock_;
    std::vector<std::string> notes_;
};

}  // namespace rako::soak
