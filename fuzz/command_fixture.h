// Complex command rows of the library, and one run of such a row over host
// buffers of exactly the size the host declared, so that awaited messages
// go through the step a command's wait applies to them and any write
// beyond the host's buffers is caught.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "client/client.h"
#include "commands/command.h"

namespace rako::fuzz {

// Enumerations of each storage kind, build, clean, breakpoint creation,
// entering the debugger.
std::span<const commands::CommandRow* const> command_rows();

class HostRun {
  public:
    // capacity: the enumeration count passed in (may be zero or negative);
    // answer_capacity: the record buffer's length for a copied record.
    HostRun(CDr3Client& client, const commands::CommandRow& row, int32_t capacity, uint32_t answer_capacity);
    HostRun(const HostRun&) = delete;
    HostRun& operator=(const HostRun&) = delete;

    // The message in the client's transaction buffer through the command's
    // wait step (Run::Handle). A result ends the command; the next message
    // starts a fresh run over the same buffers.
    std::optional<int32_t> React();

  private:
    void Start();
    void CheckOutcome(int32_t result, const DRWIRE_MSG& m) const;

    CDr3Client& client_;
    const commands::CommandRow& row_;
    int32_t capacity_;
    uint32_t answer_capacity_;
    std::vector<unsigned char> answer_;
    std::vector<int32_t> index_;
    int32_t count_ = 0;
    uint32_t answer_len_ = 0;
    commands::Request request_;
    std::optional<commands::Run> run_;
};

}  // namespace rako::fuzz
