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
    void LoadImage();
    // Execution back at the entry point; memory keeps its contents.
    void Reset();
    // Runs to the first line of main without stopping anywhere.
    void RunToMain();

    bool Halted() const { return frames_.empty(); }
    uint64_t Pc() const;
    int CurrentLine() const { return frames_.empty() ? -1 : frames_.back().line; }
    const std::vector<Frame>& Frames() const { return frames_; }
    uint64_t Cycles() const { return cycles_; }
    // The address a frame returns to (behind its caller's call line).
    uint64_t ReturnAddress(size_t frame) const;

    // Finishes the current line and moves to the next one (into a call, out
    // of a return); accesses lists the data the line touched.
    void ExecuteLine(std::vector<Access>& accesses);
    // One 2-byte instruction; the last one of a line finishes it.
    void StepInstruction(std::vector<Access>& accesses);

    // Texts the agent reported since the last call.
    std::vector<std::string> TakeAgentMessages();

    std::optional<Value> CoreRegister(std::string_view name) const;
    std::optional<Value> VariableValue(const Variable& v) const;
    const Program& GetProgram() const { return program_; }

  private:
    void Apply(const SourceLine& line, std::vector<Access>& accesses);
    std::string Render(const LineOutput& out) const;
    void AdvanceFrom(const SourceLine& line);
    bool WriteVariable(const Variable& v, const Value& value);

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
