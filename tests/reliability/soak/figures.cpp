/*
 * Turns the counters raised by the soak's threads into printed lines and one verdict. The counters
 * are atomic, while the notes need a lock because threads append to one vector. Print and Passed
 * give a settled result only once those threads have ended.
 */
#include "figures.h"

#include <cstdio>

#include "resident_memory.h"

namespace rako::soak {

namespace {
constexpr size_t kNotesKept = 20;
// Growth beyond this between the loaded state and the end counts as
// unbounded: queues are preallocated, so a steady load adds nothing.
constexpr size_t kResidentGrowthLimit = size_t(64) << 20;
}  // namespace

void Figures::Note(const std::string& what) {
    std::lock_guard<std::mutex> g(notes_lock_);
    // Later notes are dropped, but the counters go on counting, so the verdict does not depend on
    // the notes.
    if (notes_.size() < kNotesKept) notes_.push_back(what);
}

void Figures::Print(int seconds) const {
    auto line = [](const char* name, uint64_t value) { std::printf("%s: %llu\n", name, (unsigned long long)value); };
    line("seconds", uint64_t(seconds));
    line("commands_issued", commands_issued);
    line("commands_failed", failed_to_killed_ide + failed_otherwise);
    line("commands_failed_to_killed_ide", failed_to_killed_ide);
    line("commands_failed_otherwise", failed_otherwise);
    line("responses_matched_to_wrong_command", wrong_matches);
    line("bytes_verified", bytes_verified);
    line("bytes_differing", bytes_differing);
    line("builds", builds);
    line("breakpoint_rounds", breakpoint_rounds);
    line("ide_kills", ide_kills);
    line("disconnect_notifications", disconnect_notifications);
    line("restore_failures", restore_failures);
    line("late_phase_commands", late_phase_commands);
    line("late_phase_timeouts", late_phase_timeouts);
    line("resident_kb_start", resident_start >> 10);
    line("resident_kb_loaded", resident_loaded >> 10);
    line("resident_kb_end", resident_end >> 10);
    std::lock_guard<std::mutex> g(notes_lock_);
    for (const auto& n : notes_) std::printf("note: %s\n", n.c_str());
    std::fflush(stdout);
}

bool Figures::Passed() const {
    // Failures during a kill are tolerated, but disconnect notifications must equal the kills in
    // number. Without any command issued or any late-phase time-out the run proved too little to
    // pass. With 100 MiB resident once loaded, up to 164 MiB at the end passes.
    return failed_otherwise == 0 && wrong_matches == 0 && bytes_differing == 0 && restore_failures == 0 &&
           disconnect_notifications == ide_kills && commands_issued > 0 && late_phase_timeouts > 0 &&
           (!test::kResidentMemoryTells || resident_end <= resident_loaded + kResidentGrowthLimit);
}

}  // namespace rako::soak
