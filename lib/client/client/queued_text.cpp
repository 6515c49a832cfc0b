#include "client/queued_text.h"

#include <cstring>

#include "protocol/wire.h"

namespace rako {

namespace {

constexpr uint32_t kTextLimit = RAKO_TEXT_BUFFER_MIN;
constexpr uint32_t kBuildTextOffset = 8;  // PRJDATA: nLen at 0, nCode at 4, the text from 8

// Copies len bytes of text at offset of the message's data, bounded by the
// data section, and terminates it.
void copy_text(const DRWIRE_MSG& m, uint32_t offset, uint32_t len, char* text) {
    wire::DataView v = wire::DataView(m).From(offset);
    if (len > v.Size()) len = v.Size();
    // A data section that ends before offset has no bytes to point at.
    if (len) std::memcpy(text, v.Data(), len);
    text[len] = 0;
}

struct PBarKind {
    uint32_t word;
    int32_t kind;
};
constexpr PBarKind kPBarKinds[] = {
    {PRJ_PBAR_INIT, RAKO_PBAR_INIT},
    {PRJ_PBAR_TEXT, RAKO_PBAR_TEXT},
    {PRJ_PBAR_SET, RAKO_PBAR_SET},
    {PRJ_PBAR_STOP, RAKO_PBAR_STOP},
};

}  // namespace

int32_t read_build_line(const DRWIRE_MSG& m, char* text) {
    uint32_t len = wire::DataView(m).U32(0);  // the PRJDATA length
    if (len >= kTextLimit) return RAKO_STATUS_BUFFER_TOO_SMALL;
    copy_text(m, kBuildTextOffset, len, text);
    return RAKO_STATUS_SUCCESS;
}

int32_t read_progress(const DRWIRE_MSG& m, int32_t* kind, char* text) {
    wire::DataView v(m);
    uint32_t len = v.U32(wire::kDetailLengthOffset);
    if (len >= kTextLimit) return RAKO_STATUS_BUFFER_TOO_SMALL;
    int32_t r = RAKO_STATUS_FAILED;
    for (const auto& k : kPBarKinds) {
        if (k.word == v.U32(0)) {
            *kind = k.kind;
            r = RAKO_STATUS_SUCCESS;
        }
    }
    copy_text(m, wire::kDetailTextOffset, len, text);
    return r;
}

}  // namespace rako
