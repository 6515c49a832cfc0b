// The simulated CPU running the program model: a call stack of frames at
// source lines, core registers, a cycle count, and the effects each line has
// on memory, the serial channels and the target agent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/target/memory.h"
#include "sim/target/program.h"
#include "sim/target/serial_channels.h"
#include "sim/target/value.h"
#include "sim/target/virtual_registers.h"

namespace rako::sim {

struct Frame {
    int function = -1;
    int line = -1;        // the line running now; in a caller, the line that made the call
    uint32_t offset = 0;  // bytes of the line's instructions already run
};

struct Access {
    uint64_t address;
    uint32_t size;
    bool write;
};

class Machine {
  public:
    Machine(const Program& program, Memory& memory, SerialChannels& serial, VirtualRegisters& vtrs);

    // Power-on state: memory holds the image, execution at the entry point.
    void load_image();
    // Execution back at the entry point; memory keeps its contents.
    void reset();
    // Runs to the first line of main without stopping anywhere.
    void run_to_main();

    bool halted() const { return frames_.empty(); }
    uint64_t pc() const;
    int current_line() const { return frames_.empty() ? -1 : frames_.back().line; }
    const std::vector<Frame>& frames() const { return frames_; }
    uint64_t cycles() const { return cycles_; }
    // The address a frame returns to (behind its caller's call line).
    uint64_t return_address(size_t frame) const;

    // Finishes the current line and moves to the next one (into a call, out
    // of a return); accesses lists the data the line touched.
    void execute_line(std::vector<Access>& accesses);
    // One 2-byte instruction; the last one of a line finishes it.
    void step_instruction(std::vector<Access>& accesses);

    // Texts the agent reported since the last call.
    std::vector<std::string> take_agent_messages();

    std::optional<Value> core_register(std::string_view name) const;
    std::optional<Value> variable_value(const Variable& v) const;
    const Program& program() const { return program_; }

  private:
    void apply(const SourceLine& line, std::vector<Access>& accesses);
    std::string render(const LineOutput& out) const;
    void advance_from(const SourceLine& line);
    bool write_variable(const Variable& v, const Value& value);

    const Program& program_;
    Memory& memory_;
    SerialChannels& serial_;
    VirtualRegisters& vtrs_;
    std::vector<Frame> frames_;
    std::array<uint32_t, 13> r_{};
    uint64_t cycles_ = 0;
    std::vector<std::string> agent_;
};

}  // namespace rako::sim
