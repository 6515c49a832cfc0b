// The readers that commands apply to the messages they wait for: build
// completion codes, build output text lengths, copied records (BKRSP),
// enumeration storage, and the detail text lengths that reach the error
// record; and the texts the build-output and progress queue readers hand
// the host. One arbitrary message goes to every reader of every command row,
// with host buffers of the sizes the input gives.
//
// Input: enumeration capacity (signed byte), record buffer length (u16),
// error text buffer size (u16), data length word (u32), data.
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "client/client.h"
#include "client_test_access.h"
#include "client/queued_text.h"
#include "commands/gen_exit.h"
#include "command_fixture.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "protocol/wire.h"

namespace {

using rako::CDr3Client;
using rako::commands::MatchBy;

struct Message {
    std::span<const uint8_t> data;
    uint32_t data_len_word;
};

// The message as a report (code ASYNC_MSG, kind in data word 0) or as a
// direct notification (the kind is the code), in the transaction buffer
// where a command's wait puts it.
void place(CDr3Client& client, const Message& msg, MatchBy match, uint32_t kind) {
    DRWIRE_MSG& t = client.Transaction();
    rako::wire::build(t, match == MatchBy::HeaderCode ? kind : ASYNC_MSG, uint32_t(msg.data.size()), msg.data.data());
    if (match == MatchBy::FirstDataWord && msg.data.size() >= 4) rako::wire::store_u32(t.aData, kind);
    t.nDataLen = msg.data_len_word;
}

// The build output buffer grows by at most the text the message holds and
// a line feed.
void check_build_output(CDr3Client& client, size_t before) {
    size_t text_room = rako::wire::DataView(client.Transaction()).From(8).Size();
    const std::string_view out = rako::ClientTestAccess::BuildOutput(client);
    RAKO_FUZZ_CHECK(out.size() >= before && out.size() - before <= text_room + 1);
    RAKO_FUZZ_CHECK(out.size() == before || out.back() == '\n');
}

// The error record comes back terminated inside the host's buffer.
void check_last_error(CDr3Client& client, int32_t text_size) {
    auto text = std::make_unique<char[]>(size_t(text_size));
    uint32_t command = 0, status = 0;
    RAKO_FUZZ_CHECK(client.GetLastError(&command, &status, text.get(), text_size));
    RAKO_FUZZ_CHECK(std::memchr(text.get(), 0, size_t(text_size)) != nullptr);
}

// A queued build line or progress report as RAKO_ReadBuildQ and
// RAKO_ReadPBarQ read it, into a text buffer of the documented minimum.
void check_queued_texts(CDr3Client& client, const Message& msg) {
    auto text = std::make_unique<char[]>(RAKO_TEXT_BUFFER_MIN);
    place(client, msg, MatchBy::HeaderCode, PRJ_BUILD_OUTPUT);
    if (rako::read_build_line(client.Transaction(), text.get()) == RAKO_STATUS_SUCCESS)
        RAKO_FUZZ_CHECK(std::memchr(text.get(), 0, RAKO_TEXT_BUFFER_MIN) != nullptr);
    int32_t kind = -1;
    place(client, msg, MatchBy::FirstDataWord, PRJ_PBAR_TEXT);
    if (rako::read_progress(client.Transaction(), &kind, text.get()) != RAKO_STATUS_BUFFER_TOO_SMALL)
        RAKO_FUZZ_CHECK(std::memchr(text.get(), 0, RAKO_TEXT_BUFFER_MIN) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed.
    static auto* client = new CDr3Client(nullptr, 0, nullptr, false, nullptr, rako::commands::gen_exit);
    rako::fuzz::FuzzInput in(data, size);
    int32_t capacity = int8_t(in.U8());
    uint32_t answer_capacity = in.U16();
    int32_t text_size = int32_t(in.U16()) + 1;
    Message msg;
    msg.data_len_word = in.U32();
    msg.data = in.Rest();
    if (msg.data.size() > DRWIRE_MAX_DATA) msg.data = msg.data.first(DRWIRE_MAX_DATA);

    rako::LockGuard lock(client->lock());
    client->BeginCommand();
    client->ClearBuildOutput();
    for (const rako::commands::CommandRow* row_ptr : rako::fuzz::command_rows()) {
        const rako::commands::CommandRow& row = *row_ptr;
        rako::fuzz::HostRun run(*client, row, capacity, answer_capacity);
        for (const rako::commands::Watch& w : row.watches) {
            place(*client, msg, w.match, w.code);
            size_t before = rako::ClientTestAccess::BuildOutput(*client).size();
            run.React();
            check_build_output(*client, before);
        }
        place(*client, msg, MatchBy::FirstDataWord, DR_MSGBOX_MSG);
        run.React();
        check_last_error(*client, text_size);
    }
    check_queued_texts(*client, msg);
    client->BuildQueue().Flush();
    client->ProgressQueue().Flush();
    return 0;
}
