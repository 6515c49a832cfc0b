#include "command_fixture.h"

#include <cstring>

#include "commands/reactions.h"
#include "commands/rows.h"
#include "fuzz_check.h"
#include "message_guard.h"
#include "protocol/wire.h"

namespace rako::fuzz {

namespace {

using commands::CommandRow;

// The library's own rows, one of each kind of wait. The order is the one
// the seeds choose rows by.
constexpr const CommandRow* kRows[] = {&commands::kEnumGroups, &commands::kEnumVtr, &commands::kEnumerateBp,
                                       &commands::kEnumStack,  &commands::kBuild,   &commands::kClean,
                                       &commands::kCreateBp,   &commands::kEnter};

size_t slots_for(int32_t count) { return count > 0 ? size_t(count) : 0; }

}  // namespace

std::span<const CommandRow* const> command_rows() { return kRows; }

HostRun::HostRun(CDr3Client& client, const CommandRow& row, int32_t capacity, uint32_t answer_capacity)
    : client_(client), row_(row), capacity_(capacity), answer_capacity_(answer_capacity) {
    if (row.storage) {
        answer_.resize(slots_for(capacity) * row.storage->unit);
        if (row.storage->indexed) index_.resize(slots_for(capacity));
    } else {
        answer_.resize(answer_capacity);
    }
    request_ = {.answer = answer_.data(), .answer_len = &answer_len_, .index = index_.data(), .count = &count_};
    Start();
}

void HostRun::Start() {
    count_ = capacity_;
    answer_len_ = answer_capacity_;
    run_.emplace(client_, row_, request_, false);
}

std::optional<int32_t> HostRun::React() {
    const DRWIRE_MSG& m = client_.Transaction();
    MessageTailGuard guard(m);
    std::optional<int32_t> result = run_->Handle(m);
    if (result) {
        CheckOutcome(*result, m);
        Start();
    }
    return result;
}

void HostRun::CheckOutcome(int32_t result, const DRWIRE_MSG& m) const {
    // A copied record never claims more than the buffer holds, and is the
    // record behind the item prefix.
    RAKO_FUZZ_CHECK(answer_len_ <= answer_capacity_);
    if (row_.on_accept == commands::copy_record && result == RAKO_STATUS_SUCCESS) {
        wire::DataView record = wire::DataView(m).From(wire::kPrefixSize);
        RAKO_FUZZ_CHECK(answer_len_ == record.Size());
        RAKO_FUZZ_CHECK(record.Size() == 0 || std::memcmp(answer_.data(), record.Data(), record.Size()) == 0);
    }
    if (!row_.storage) return;
    if (result != RAKO_STATUS_SUCCESS) {
        RAKO_FUZZ_CHECK(count_ == capacity_);  // a failed enumeration leaves the count alone
        return;
    }
    RAKO_FUZZ_CHECK(count_ == run_->items && size_t(count_) <= slots_for(capacity_));
    if (!row_.storage->indexed) return;
    // Items start at increasing units inside the buffer.
    for (int32_t i = 0; i < count_; ++i) {
        RAKO_FUZZ_CHECK(index_[size_t(i)] >= 0 && index_[size_t(i)] < capacity_);
        RAKO_FUZZ_CHECK(i == 0 || index_[size_t(i)] > index_[size_t(i) - 1]);
    }
}

}  // namespace rako::fuzz
