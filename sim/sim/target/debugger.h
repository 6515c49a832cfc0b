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

    bool active() const { return machine_ != nullptr; }
    // Loads the program into a fresh target and runs it to main.
    void start(std::shared_ptr<const Program> program, std::vector<Region> regions);
    void end();

    bool running() const { return running_; }
    bool sleeping() const { return sleeping_; }
    void set_sleeping(bool s) { sleeping_ = s; }

    void run(Outbox& out);
    // Halts the target where it is and reports the halt.
    void stop(Outbox& out, uint32_t reason);
    void reset();
    // Steps start the target; it halts, with a stop report, at the goal.
    void step_into();
    void step_instruction();
    void step_over();
    // False when the current function has no caller to return to.
    bool step_out();

    // Milliseconds until execution next advances, or -1 while stopped.
    int due_in(Clock::time_point now) const;
    void advance(Outbox& out, Clock::time_point now);

    const Program& program() const { return *program_; }
    Machine& machine() { return *machine_; }
    Memory& memory() { return memory_; }
    Breakpoints& breakpoints() { return breakpoints_; }
    SerialChannels& serial() { return serial_; }
    VirtualRegisters& vtrs() { return vtrs_; }

  private:
    enum class Goal { None, Line, Instruction, StepOver, StepOut };
    struct Stop {
        uint32_t reason;
        uint64_t address;
        const Breakpoint* bp;
    };

    // Runs at most n lines; the stop that ended them, if any.
    std::optional<Stop> execute(int n, Outbox& out);
    void report_stop(Outbox& out, const Stop& s);
    void flush_agent(Outbox& out);
    void agent_message(Outbox& out, const std::string& text, bool ahead = false);
    void start_goal(Goal g);
    std::optional<Stop> one_instruction(Outbox& out);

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
