#include "command_fixture.h"

#include <cstring>

#include "commands/reactions.h"
#include "fuzz_check.h"
#include "message_guard.h"
#include "protocol/wire.h"

namespace rako::fuzz {

namespace {

using commands::CommandRow;
using commands::CompletionCode;
using commands::MatchBy;
using commands::Watch;

constexpr Watch ignored_start(uint32_t start) { return {start, MatchBy::HeaderCode, commands::ignore}; }

constexpr Watch kGroups[] = {ignored_start(PRJ_ENUM_GROUPS_START),
                             {PRJ_ENUM_GROUPS_ENU, MatchBy::HeaderCode, commands::store_item},
                             {PRJ_ENUM_GROUPS_END, MatchBy::HeaderCode, commands::end_enumeration}};
constexpr Watch kRegisters[] = {ignored_start(DBG_ENUM_VTR_START),
                                {DBG_ENUM_VTR_ENU, MatchBy::HeaderCode, commands::store_item},
                                {DBG_ENUM_VTR_END, MatchBy::HeaderCode, commands::end_enumeration}};
constexpr Watch kBreakpoints[] = {ignored_start(DBG_BP_ENUM_START),
                                  {DBG_BP_ENUMERATED, MatchBy::HeaderCode, commands::store_item},
                                  {DBG_BP_ENUM_END, MatchBy::HeaderCode, commands::end_enumeration}};
constexpr Watch kStack[] = {ignored_start(DBG_ENUM_STACK_START),
                            {DBG_ENUM_STACK_ENU, MatchBy::HeaderCode, commands::store_item},
                            {DBG_ENUM_STACK_END, MatchBy::HeaderCode, commands::end_enumeration}};
constexpr Watch kBuild[] = {{PRJ_BUILD_OUTPUT, MatchBy::HeaderCode, commands::collect_and_queue_output},
                            {PRJ_BUILD_COMPLETE, MatchBy::HeaderCode, commands::complete_build}};
constexpr Watch kClean[] = {{PRJ_BUILD_OUTPUT, MatchBy::HeaderCode, commands::collect_output},
                            {PRJ_BUILD_COMPLETE, MatchBy::HeaderCode, commands::complete_build}};
constexpr Watch kCreateBreakpoint[] = {{DBG_CHANGE_BP, MatchBy::FirstDataWord, commands::finish}};
constexpr Watch kEnter[] = {
    {DBG_VERIFY_CODE, MatchBy::FirstDataWord, commands::note_failed_verification},
    {PRJ_PBAR_INIT, MatchBy::FirstDataWord, commands::forward_progress},
    {PRJ_PBAR_TEXT, MatchBy::FirstDataWord, commands::forward_progress},
    {PRJ_FLASH_DOWNLOAD, MatchBy::FirstDataWord, commands::fail_on_error},
    {DBG_RESET, MatchBy::FirstDataWord, commands::ignore},
    {DBG_ENTER, MatchBy::FirstDataWord, commands::finish},
};

constexpr CompletionCode kBuildCodes[] = {
    {BUILD_COMPLETE_OK, DR_STATUS_SUCCESS, "No Error (OK)"},
    {BUILD_COMPLETE_ERRORS, DR_STATUS_BUILD_FAILED, "Build failed with errors"},
};
constexpr uint32_t kCreated[] = {DR_STATUS_BP_CREATED, DR_STATUS_BP_REDEFINED};

constexpr CommandRow kRows[] = {
    {.code = PRJ_ENUM_GROUPS, .watches = kGroups, .storage = &commands::kSstrUnits},
    {.code = DBG_ENUM_VTR, .watches = kRegisters, .storage = &commands::kAvtrUnits},
    {.code = DBG_ENUMERATE_BP, .watches = kBreakpoints, .storage = &commands::kBreakpointSlots},
    {.code = DBG_ENUM_STACK, .watches = kStack, .storage = &commands::kStackSlots},
    {.code = PRJ_BUILD, .watches = kBuild, .completion_codes = kBuildCodes},
    {.code = PRJ_CLEAN, .watches = kClean, .completion_codes = kBuildCodes},
    {.code = DBG_CREATE_BP, .watches = kCreateBreakpoint, .accepted = kCreated, .on_accept = commands::copy_record},
    {.code = DBG_ENTER, .watches = kEnter},
};

size_t slots_for(int32_t count) { return count > 0 ? size_t(count) : 0; }

}  // namespace

std::span<const CommandRow> command_rows() { return kRows; }

void await_row(CDr3Client& client, const CommandRow& row) {
    client.AwaitCode(DR_MSGBOX_MSG);
    for (const Watch& w : row.watches) client.AwaitCode(w.code);
}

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
    run_.emplace(commands::Run{client_, row_, request_, false});
    if (row_.storage) run_->capacity = capacity_;
}

std::optional<int32_t> HostRun::React() {
    const DRWIRE_MSG& m = client_.transaction();
    MessageTailGuard guard(m);
    if (m.nCode == ASYNC_MSG && wire::command_word(m) == DR_MSGBOX_MSG) {
        run_->NoteDetail(m);
        return std::nullopt;
    }
    for (const Watch& w : row_.watches) {
        if ((w.match == MatchBy::HeaderCode ? m.nCode : wire::command_word(m)) != w.code) continue;
        std::optional<int32_t> result = w.react(*run_, m);
        if (result) {
            CheckOutcome(*result, m);
            Start();
        }
        return result;
    }
    return std::nullopt;
}

void HostRun::CheckOutcome(int32_t result, const DRWIRE_MSG& m) const {
    // A copied record never claims more than the buffer holds, and is the
    // record behind the item prefix.
    RAKO_FUZZ_CHECK(answer_len_ <= answer_capacity_);
    if (row_.on_accept == commands::copy_record && result == RAKO_STATUS_SUCCESS) {
        wire::DataView record = wire::DataView(m).from(wire::kPrefixSize);
        RAKO_FUZZ_CHECK(answer_len_ == record.size());
        RAKO_FUZZ_CHECK(record.size() == 0 || std::memcmp(answer_.data(), record.data(), record.size()) == 0);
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
