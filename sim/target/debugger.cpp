/*
 * Drives one simulated program on a Machine and tells the client, through the Outbox, when and
 * where it stopped. start must come before the stepping, stop and reset calls, which use the
 * machine unchecked. run executes nothing itself: it sets next_, and advance later executes the
 * lines that have fallen due, while due_in tells the caller how long to wait. Line steps, goals
 * and timed runs share execute, and the stop it may return goes out through report_stop.
 */
#include "target/debugger.h"

#include <cstdio>

#include "RAKO.h"
#include "session/bytes.h"

namespace rako::sim {

namespace {
constexpr int kMaxLinesPerAdvance = 1000;
constexpr int kMaxSyncStepLines = 10000;
}  // namespace

// The machine is built last, on a program already held in program_ and on serial_ and vtrs_
// cleared of the previous session.
void Debugger::start(std::shared_ptr<const Program> program, std::vector<Region> regions) {
    program_ = std::move(program);
    memory_.set_regions(std::move(regions));
    serial_.clear();
    vtrs_.reset();
    breakpoints_.clear();
    machine_ = std::make_unique<Machine>(*program_, memory_, serial_, vtrs_);
    machine_->load_image();
    machine_->run_to_main();
    vtrs_.set_clock(machine_->cycles());
    running_ = sleeping_ = resume_ = false;
    goal_ = Goal::None;
}

void Debugger::end() {
    machine_.reset();
    program_.reset();
    breakpoints_.clear();
    running_ = sleeping_ = false;
    goal_ = Goal::None;
}

void Debugger::run(Outbox& out) {
    running_ = true;
    // Lets the first line run even if a breakpoint sits on it, or a run resumed from a breakpoint
    // would stop there again at once.
    resume_ = true;
    goal_ = Goal::None;
    next_ = Clock::now() + std::chrono::milliseconds(run_ms_);
    agent_message(out, "agent: target running");
}

void Debugger::stop(Outbox& out, uint32_t reason) {
    report_stop(out, {reason, machine_->pc(), nullptr});
}

void Debugger::reset() {
    machine_->reset();
    vtrs_.set_clock(machine_->cycles());
    // A breakpoint on the first line after a reset counts, so no line is let through.
    resume_ = false;
    goal_ = Goal::None;
}

void Debugger::step_into(Outbox& out) {
    resume_ = true;
    auto s = execute(1, out);
    report_stop(out, s ? *s : Stop{STOPREASON_UNDEFINED, machine_->pc(), nullptr});
}

void Debugger::step_instruction(Outbox& out) {
    std::vector<Access> accesses;
    machine_->step_instruction(accesses);
    flush_agent(out);
    for (const auto& a : accesses) {
        if (Breakpoint* bp = breakpoints_.on_access(a.address, a.size, a.write)) {
            report_stop(out, {a.write ? uint32_t(STOPREASON_HIT_WRITE) : uint32_t(STOPREASON_READ), a.address, bp});
            return;
        }
    }
    report_stop(out, {STOPREASON_UNDEFINED, machine_->pc(), nullptr});
}

void Debugger::step_over(Outbox& out) { start_goal(Goal::StepOver, out); }

bool Debugger::step_out(Outbox& out) {
    if (machine_->frames().size() < 2) return false;
    start_goal(Goal::StepOut, out);
    return true;
}

// Steps over and out run until their goal; what does not finish quickly
// goes on as a normal run, stopped by the goal, a breakpoint or the client.
void Debugger::start_goal(Goal g, Outbox& out) {
    goal_ = g;
    // Taken before anything runs. From depth 2, a call goes to 3: StepOver ends once a line leaves
    // the depth at 2 or less, StepOut once it is 1 or less.
    goal_depth_ = machine_->frames().size();
    resume_ = true;
    auto s = execute(kMaxSyncStepLines, out);
    if (s) {
        report_stop(out, *s);
        return;
    }
    // goal_ stays set, so the execute calls made by advance still end at it.
    running_ = true;
    next_ = Clock::now() + std::chrono::milliseconds(run_ms_);
}

std::optional<Debugger::Stop> Debugger::execute(int n, Outbox& out) {
    std::vector<Access> accesses;
    for (int i = 0; i < n; ++i) {
        if (machine_->halted()) return Stop{STOPREASON_UNDEFINED, 0, nullptr};
        const SourceLine& line = program_->lines[machine_->current_line()];
        if (!resume_ && machine_->frames().back().offset == 0) {
            if (Breakpoint* bp = breakpoints_.on_execute(line.address)) return Stop{STOPREASON_EXEC, line.address, bp};
        }
        resume_ = false;
        accesses.clear();
        machine_->execute_line(accesses);
        vtrs_.set_clock(machine_->cycles());
        flush_agent(out);
        // Data breakpoints are checked after the line has run, so its effects are already in
        // place; they win over a goal reached by the same line.
        for (const auto& a : accesses) {
            if (Breakpoint* bp = breakpoints_.on_access(a.address, a.size, a.write))
                return Stop{a.write ? uint32_t(STOPREASON_HIT_WRITE) : uint32_t(STOPREASON_READ), a.address, bp};
        }
        size_t depth = machine_->frames().size();
        if ((goal_ == Goal::StepOver && depth <= goal_depth_) || (goal_ == Goal::StepOut && depth < goal_depth_))
            return Stop{STOPREASON_UNDEFINED, machine_->pc(), nullptr};
    }
    return std::nullopt;
}

void Debugger::report_stop(Outbox& out, const Stop& s) {
    running_ = false;
    goal_ = Goal::None;
    ByteWriter w;
    w.zeros(12).u32(s.reason).u64(machine_->pc()).u64(s.address);
    w.u32(s.bp ? breakpoints_.number_of(*s.bp) : 0).u32(s.bp ? s.bp->tick : 0);
    out.send(report_msg(DBG_STOP_EXECUTION, DR_STATUS_SUCCESS, w.take()));
    // At most 26 characters, 16 hex digits and the NUL, 43 bytes in all.
    char text[64];
    std::snprintf(text, sizeof text, "agent: target halted at 0x%08llX", (unsigned long long)machine_->pc());
    agent_message(out, text);
}

int Debugger::due_in(Clock::time_point now) const {
    if (!running_) return -1;
    if (next_ <= now) return 0;
    // Rounded up: with 0.4 ms left, 0 would make the caller come back too early and spin.
    return int(std::chrono::ceil<std::chrono::milliseconds>(next_ - now).count());
}

void Debugger::advance(Outbox& out, Clock::time_point now) {
    if (!running_ || next_ > now) return;
    auto step = std::chrono::milliseconds(run_ms_);
    // With run_ms_ at 10 and 25 ms late, 25 / 10 + 1 = 3 lines are due, and next_ moves 30 ms on,
    // 5 ms ahead of now.
    int due = int((now - next_) / step) + 1;
    if (due > kMaxLinesPerAdvance) due = kMaxLinesPerAdvance;
    next_ += step * due;
    if (next_ < now) next_ = now + step;  // a stalled loop does not build up a backlog
    if (auto s = execute(due, out)) report_stop(out, *s);
}

void Debugger::flush_agent(Outbox& out) {
    for (const auto& text : machine_->take_agent_messages()) agent_message(out, text);
}

void Debugger::agent_message(Outbox& out, const std::string& text) {
    // Sequence number and length, then the text and its NUL.
    std::string_view shown = fit_text(text, 32768 - 8);
    ByteWriter w;
    w.u32(++agent_sequence_).u32(uint32_t(shown.size())).cstr(shown);
    out.send(notification_msg(VNT_MESSAGE, w.take()));
}

}  // namespace rako::sim
