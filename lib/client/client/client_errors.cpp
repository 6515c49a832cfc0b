// The command transaction's view of the per-thread error records.
#include <string_view>

#include "client/client.h"
#include "protocol/wire.h"

namespace rako {

void CDr3Client::BeginCommand() { error_records_->Begin(); }

void CDr3Client::SetError(uint32_t command, uint32_t status, const char* text) {
    error_records_->Note(command, status, text);
}

void CDr3Client::SetRemoteError(uint32_t command, uint32_t status, const DRWIRE_MSG& msg) {
    if (status == 0) return error_records_->Note(command, status, "No Error (OK)");
    wire::DataView view(msg);
    auto length = int32_t(view.U32(wire::kDetailLengthOffset));
    if (length == 0) return error_records_->Note(command, status, "No Extra Information");
    // A positive length cuts the text; a negative one means "up to the NUL".
    // Either way the text ends where the message does.
    error_records_->Note(command, status,
                         view.Text(wire::kDetailTextOffset, length > 0 ? uint32_t(length) : UINT32_MAX));
}

bool CDr3Client::GetLastError(uint32_t* command, uint32_t* status, char* text, int32_t text_size) {
    return error_records_->Read(command, status, text, text_size);
}

}  // namespace rako
