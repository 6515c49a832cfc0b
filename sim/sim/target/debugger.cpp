#include "sim/target/debugger.h"

#include <cstdio>

#include "RAKO.h"
#include "sim/session/bytes.h"

namespace rako::sim {

namespace {
constexpr int kMaxLinesPerAdvance = 1000;
}  // namespace

Bytes bpreason(uint32_t reason, uint64_t pc, uint64_t address, uint32_t number, uint32_t tick) {
    return ByteWriter().zeros(12).u32(reason).u64(pc).u64(address).u32(number).u32(tick).take();
}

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
    resume_ = true;
    goal_ = Goal::None;
    next_ = Clock::now() + std::chrono::milliseconds(run_ms_);
    // The agent's word does not wait for the IDE's answer to the host.
    agent_message(out, "agent: target running", true);
}

void Debugger::stop(Outbox& out, uint32_t reason) { report_stop(out, {reason, machine_->pc(), nullptr}); }

void Debugger::reset() {
    machine_->reset();
    vtrs_.set_clock(machine_->cycles());
    resume_ = false;
    goal_ = Goal::None;
}

void Debugger::step_into() { start_goal(Goal::Line); }

void Debugger::step_instruction() { start_goal(Goal::Instruction); }

void Debugger::step_over() { start_goal(Goal::StepOver); }

bool Debugger::step_out() {
    if (machine_->frames().size() < 2) return false;
    start_goal(Goal::StepOut);
    return true;
}

// A step runs the target until its goal, a breakpoint or the client stops
// it; its first line is due one line's time from now.
void Debugger::start_goal(Goal g) {
    goal_ = g;
    goal_depth_ = machine_->frames().size();
    resume_ = true;
    running_ = true;
    next_ = Clock::now() + std::chrono::milliseconds(run_ms_);
}

std::optional<Debugger::Stop> Debugger::one_instruction(Outbox& out) {
    std::vector<Access> accesses;
    machine_->step_instruction(accesses);
    vtrs_.set_clock(machine_->cycles());
    flush_agent(out);
    for (const auto& a : accesses) {
        if (Breakpoint* bp = breakpoints_.on_access(a.address, a.size, a.write))
            return Stop{a.write ? uint32_t(STOPREASON_HIT_WRITE) : uint32_t(STOPREASON_READ), a.address, bp};
    }
    return Stop{STOPREASON_UNDEFINED, machine_->pc(), nullptr};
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
        for (const auto& a : accesses) {
            if (Breakpoint* bp = breakpoints_.on_access(a.address, a.size, a.write))
                return Stop{a.write ? uint32_t(STOPREASON_HIT_WRITE) : uint32_t(STOPREASON_READ), a.address, bp};
        }
        if (goal_ == Goal::Line) return Stop{STOPREASON_UNDEFINED, machine_->pc(), nullptr};
        size_t depth = machine_->frames().size();
        if ((goal_ == Goal::StepOver && depth <= goal_depth_) || (goal_ == Goal::StepOut && depth < goal_depth_))
            return Stop{STOPREASON_UNDEFINED, machine_->pc(), nullptr};
    }
    return std::nullopt;
}

void Debugger::report_stop(Outbox& out, const Stop& s) {
    running_ = false;
    goal_ = Goal::None;
    out.send(report_msg(DBG_STOP_EXECUTION, DR_STATUS_SUCCESS,
                        bpreason(s.reason, machine_->pc(), s.address, s.bp ? breakpoints_.number_of(*s.bp) : 0,
                                 s.bp ? s.bp->tick : 0)));
    char text[64];
    std::snprintf(text, sizeof text, "agent: target halted at 0x%08llX", (unsigned long long)machine_->pc());
    agent_message(out, text);
}

int Debugger::due_in(Clock::time_point now) const {
    if (!running_) return -1;
    if (next_ <= now) return 0;
    return int(std::chrono::ceil<std::chrono::milliseconds>(next_ - now).count());
}

void Debugger::advance(Outbox& out, Clock::time_point now) {
    if (!running_ || next_ > now) return;
    auto step = std::chrono::milliseconds(run_ms_);
    int due = int((now - next_) / step) + 1;
    if (due > kMaxLinesPerAdvance) due = kMaxLinesPerAdvance;
    next_ += step * due;
    if (next_ < now) next_ = now + step;  // a stalled loop does not build up a backlog
    if (goal_ == Goal::Instruction) {
        report_stop(out, *one_instruction(out));
        return;
    }
    if (auto s = execute(due, out)) report_stop(out, *s);
}

void Debugger::flush_agent(Outbox& out) {
    for (const auto& text : machine_->take_agent_messages()) agent_message(out, text);
}

void Debugger::agent_message(Outbox& out, const std::string& text, bool ahead) {
    // Sequence number and length, then the text and its NUL.
    std::string_view shown = fit_text(text, 32768 - 8);
    ByteWriter w;
    w.u32(++agent_sequence_).u32(uint32_t(shown.size())).cstr(shown);
    Message m = notification_msg(VNT_MESSAGE, w.take());
    if (ahead)
        out.send_ahead(m);
    else
        out.send(m);
}

}  // namespace rako::sim
