#include "sim/target/debugger.h"

#include <cstdio>

#include "RAKO.h"
#include "sim/session/bytes.h"

namespace rako::sim {

namespace {
constexpr int kMaxLinesPerAdvance = 1000;
}  // namespace

Bytes bpreason(uint32_t reason, uint64_t pc, uint64_t address, uint32_t number, uint32_t tick) {
    return ByteWriter().Zeros(12).U32(reason).U64(pc).U64(address).U32(number).U32(tick).Take();
}

void Debugger::Start(std::shared_ptr<const Program> program, std::vector<Region> regions) {
    program_ = std::move(program);
    memory_.SetRegions(std::move(regions));
    serial_.Clear();
    vtrs_.Reset();
    breakpoints_.Clear();
    machine_ = std::make_unique<Machine>(*program_, memory_, serial_, vtrs_);
    machine_->LoadImage();
    machine_->RunToMain();
    vtrs_.SetClock(machine_->Cycles());
    running_ = sleeping_ = resume_ = false;
    goal_ = Goal::None;
}

void Debugger::End() {
    machine_.reset();
    program_.reset();
    breakpoints_.Clear();
    running_ = sleeping_ = false;
    goal_ = Goal::None;
}

void Debugger::Run(Outbox& out) {
    running_ = true;
    resume_ = true;
    goal_ = Goal::None;
    next_ = Clock::now() + std::chrono::milliseconds(run_ms_);
    // The agent's word does not wait for the IDE's answer to the host.
    AgentMessage(out, "agent: target running", true);
}

void Debugger::StopTarget(Outbox& out, uint32_t reason) { ReportStop(out, {reason, machine_->Pc(), nullptr}); }

void Debugger::Reset() {
    machine_->Reset();
    vtrs_.SetClock(machine_->Cycles());
    resume_ = false;
    goal_ = Goal::None;
}

void Debugger::StepInto() { StartGoal(Goal::Line); }

void Debugger::StepInstruction() { StartGoal(Goal::Instruction); }

void Debugger::StepOver() { StartGoal(Goal::StepOver); }

bool Debugger::StepOut() {
    if (machine_->Frames().size() < 2) return false;
    StartGoal(Goal::StepOut);
    return true;
}

// A step runs the target until its goal, a breakpoint or the client stops
// it; its first line is due one line's time from now.
void Debugger::StartGoal(Goal g) {
    goal_ = g;
    goal_depth_ = machine_->Frames().size();
    resume_ = true;
    running_ = true;
    next_ = Clock::now() + std::chrono::milliseconds(run_ms_);
}

std::optional<Debugger::Stop> Debugger::OneInstruction(Outbox& out) {
    std::vector<Access> accesses;
    machine_->StepInstruction(accesses);
    vtrs_.SetClock(machine_->Cycles());
    FlushAgent(out);
    for (const auto& a : accesses) {
        if (Breakpoint* bp = breakpoints_.OnAccess(a.address, a.size, a.write))
            return Stop{a.write ? uint32_t(STOPREASON_HIT_WRITE) : uint32_t(STOPREASON_READ), a.address, bp};
    }
    return Stop{STOPREASON_UNDEFINED, machine_->Pc(), nullptr};
}

std::optional<Debugger::Stop> Debugger::Execute(int n, Outbox& out) {
    std::vector<Access> accesses;
    for (int i = 0; i < n; ++i) {
        if (machine_->Halted()) return Stop{STOPREASON_UNDEFINED, 0, nullptr};
        const SourceLine& line = program_->lines[machine_->CurrentLine()];
        if (!resume_ && machine_->Frames().back().offset == 0) {
            if (Breakpoint* bp = breakpoints_.OnExecute(line.address)) return Stop{STOPREASON_EXEC, line.address, bp};
        }
        resume_ = false;
        accesses.clear();
        machine_->ExecuteLine(accesses);
        vtrs_.SetClock(machine_->Cycles());
        FlushAgent(out);
        for (const auto& a : accesses) {
            if (Breakpoint* bp = breakpoints_.OnAccess(a.address, a.size, a.write))
                return Stop{a.write ? uint32_t(STOPREASON_HIT_WRITE) : uint32_t(STOPREASON_READ), a.address, bp};
        }
        if (goal_ == Goal::Line) return Stop{STOPREASON_UNDEFINED, machine_->Pc(), nullptr};
        size_t depth = machine_->Frames().size();
        if ((goal_ == Goal::StepOver && depth <= goal_depth_) || (goal_ == Goal::StepOut && depth < goal_depth_))
            return Stop{STOPREASON_UNDEFINED, machine_->Pc(), nullptr};
    }
    return std::nullopt;
}

void Debugger::ReportStop(Outbox& out, const Stop& s) {
    running_ = false;
    goal_ = Goal::None;
    out.Send(report_msg(
        DBG_STOP_EXECUTION, DR_STATUS_SUCCESS,
        bpreason(s.reason, machine_->Pc(), s.address, s.bp ? breakpoints_.NumberOf(*s.bp) : 0, s.bp ? s.bp->tick : 0)));
    char text[64];
    std::snprintf(text, sizeof text, "agent: target halted at 0x%08llX", (unsigned long long)machine_->Pc());
    AgentMessage(out, text);
}

int Debugger::DueIn(Clock::time_point now) const {
    if (!running_) return -1;
    if (next_ <= now) return 0;
    return int(std::chrono::ceil<std::chrono::milliseconds>(next_ - now).count());
}

void Debugger::Advance(Outbox& out, Clock::time_point now) {
    if (!running_ || next_ > now) return;
    auto step = std::chrono::milliseconds(run_ms_);
    int due = int((now - next_) / step) + 1;
    if (due > kMaxLinesPerAdvance) due = kMaxLinesPerAdvance;
    next_ += step * due;
    if (next_ < now) next_ = now + step;  // a stalled loop does not build up a backlog
    if (goal_ == Goal::Instruction) {
        ReportStop(out, *OneInstruction(out));
        return;
    }
    if (auto s = Execute(due, out)) ReportStop(out, *s);
}

void Debugger::FlushAgent(Outbox& out) {
    for (const auto& text : machine_->TakeAgentMessages()) AgentMessage(out, text);
}

void Debugger::AgentMessage(Outbox& out, const std::string& text, bool ahead) {
    // Sequence number and length, then the text and its NUL.
    std::string_view shown = fit_text(text, 32768 - 8);
    ByteWriter w;
    w.U32(++agent_sequence_).U32(uint32_t(shown.size())).Cstr(shown);
    Message m = notification_msg(VNT_MESSAGE, w.Take());
    if (ahead)
        out.SendAhead(m);
    else
        out.Send(m);
}

}  // namespace rako::sim
