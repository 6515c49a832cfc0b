// rako dap's reading of its client: a byte stream, cut in pieces, through
// the framing, every body through the message checks, and the text of
// each request's data through the base64 reader of writeMemory.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base64.h"
#include "framing.h"
#include "fuzz_check.h"
#include "message.h"
#include "stream_pieces.h"

using namespace rako;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const auto cut = static_cast<fuzz::Cut>(data[0] % 4);
    const size_t chunk = size_t(data[1] % 64) + 1;
    std::span<const uint8_t> stream(data + 2, size - 2);
    dap::FrameReader reader;
    size_t consumed = 0;
    fuzz::for_each_piece(stream, cut, chunk, chunk * 7, [&](std::span<const uint8_t> piece) {
        reader.Feed(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
        while (auto body = reader.Next()) {
            consumed += body->size();
            RAKO_FUZZ_CHECK(consumed <= stream.size());
            dap::ParsedMessage m = dap::parse_message(*body);
            if (m.kind != dap::ParsedMessage::Kind::Request) {
                RAKO_FUZZ_CHECK(m.kind == dap::ParsedMessage::Kind::Ignored || !m.error.empty());
                continue;
            }
            RAKO_FUZZ_CHECK(m.request.seq > 0 && !m.request.command.empty() && m.request.arguments.is_object());
            auto text = m.request.arguments.find("data");
            if (text != m.request.arguments.end() && text->is_string()) {
                if (auto bytes = dap::base64_decode(text->get<std::string>()))
                    RAKO_FUZZ_CHECK(dap::base64_decode(dap::base64_encode(bytes->data(), bytes->size())) == bytes);
            }
            // What the adapter sends back must be text for any input.
            (void)dap::response_to(m.request, false, m.request.command)
                .dump(-1, ' ', false, dap::Json::error_handler_t::replace);
        }
    });
    return 0;
}
