// A debug session on the simulated target: the loaded program, its memory
// and registers, breakpoints, serial channels, and execution that advances
// in real time while the target runs. Steps take target time as well: the
// target runs until the step's goal, as it does on hardware. Every halt is
// reported to the client with an asynchronous DBG_STOP_EXECUTION carrying
// a BPREASON.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "sim/session/outbox.h"
#include "sim/target/breakpoints.h"
#include "sim/target/machine.h"
#include "sim/target/memory.h"
#include "sim/target/program.h"
#include "sim/target/serial_channels.h"
#include "sim/target/virtual_registers.h"

namespace rako::sim {

// A BPREASON: reason, PC, the address reported with it, and the
// breakpoint's number and tick mark (0 without one).
Bytes bpreason(uint32_t reason, uint64_t pc, uint64_t address = 0, uint32_t number = 0, uint32_t tick = 0);

class Debugger {
  public:
    using Clock = std::chrono::steady_clock;

    explicit Debugger(int run_ms) : run_ms_(run_ms) {}

    bool Active() const { return machine_ != nullptr; }
    // Loads the program into a fresh target and runs it to main.
    void Start(std::shared_ptr<const Program> program, std::vector<Region> regions);
    void End();

    bool Running() const { return running_; }
    bool Sleeping() const { return sleeping_; }
    void SetSleeping(bool s) { sleeping_ = s; }

    void Run(Outbox& out);
    // Halts the target where it is and reports the halt.
    void StopTarget(Outbox& out, uint32_t reason);
    void Reset();
    // Steps start the target; it halts, with a stop report, at the goal.
    void StepInto();
    void StepInstruction();
    void StepOver();
    // False when the current function has no caller to return to.
    bool StepOut();

    // Milliseconds until execution next advances, or -1 while stopped.
    int DueIn(Clock::time_point now) const;
    void Advance(Outbox& out, Clock::time_point now);

    const Program& GetProgram() const { return *program_; }
    Machine& GetMachine() { return *machine_; }
    Memory& GetMemory() { return memory_; }
    Breakpoints& GetBreakpoints() { return breakpoints_; }
    SerialChannels& Serial() { return serial_; }
    VirtualRegisters& Vtrs() { return vtrs_; }

  private:
    enum class Goal { None, Line, Instruction, StepOver, StepOut };
    struct Stop {
        uint32_t reason;
        uint64_t address;
        const Breakpoint* bp;
    };

    // Runs at most n lines; the stop that ended them, if any.
    std::optional<Stop> Execute(int n, Outbox& out);
    void ReportStop(Outbox& out, const Stop& s);
    void FlushAgent(Outbox& out);
    void AgentMessage(Outbox& out, const std::string& text, bool ahead = false);
    void StartGoal(Goal g);
    std::optional<Stop> OneInstruction(Outbox& out);

    int run_ms_;
    std::shared_ptr<const Program> program_;
    Memory memory_;
    SerialChannels serial_;
    VirtualRegisters vtrs_;
    Breakpoints breakpoints_;
    std::unique_ptr<Machine> machine_;
    bool running_ = false;
    bool sleeping_ = false;
    bool resume_ = false;  // the next line runs without its breakpoint firing
    Goal goal_ = Goal::None;
    size_t goal_depth_ = 0;
    Clock::time_point next_;
    uint32_t agent_sequence_ = 0;
};

}  // namespace rako::sim
