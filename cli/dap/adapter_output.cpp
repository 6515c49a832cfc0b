// What reaches the client besides answers: progress of builds and
// downloads, serial output, the target agent's messages, message boxes.
#include "adapter.h"

#include <algorithm>

#include "../message_data.h"
#include "target_access.h"

namespace rako::dap {

namespace {

// PollSerial asks channels 0 to 3 and uses the same number to index serial_refused_, which must
// have at least this many entries.
constexpr uint16_t kSerialChannels = 4;

}  // namespace

// One progress is open at a time, so a new one first ends the old. Ids count up as rako-1, rako-2.
// For a client without progress support progress_id_ stays empty, which makes UpdateProgress and
// EndProgress do nothing.
void Adapter::StartProgress(const std::string& title) {
    if (!client_progress_) return;
    EndProgress();
    progress_id_ = "rako-" + std::to_string(++progress_number_);
    SendEvent("progressStart", {{"progressId", progress_id_}, {"title", title}, {"cancellable", false}});
}

void Adapter::UpdateProgress(const std::string& message, std::optional<int> percent) {
    if (progress_id_.empty()) return;
    Json body = {{"progressId", progress_id_}};
    if (!message.empty()) body["message"] = message;
    if (percent) body["percentage"] = std::clamp(*percent, 0, 100);
    SendEvent("progressUpdate", std::move(body));
}

void Adapter::EndProgress(const std::string& message) {
    if (progress_id_.empty()) return;
    Json body = {{"progressId", progress_id_}};
    if (!message.empty()) body["message"] = message;
    SendEvent("progressEnd", std::move(body));
    // The empty id marks that nothing is open, so a second EndProgress sends no event.
    progress_id_.clear();
}

// Serves as ide_.on_progress while the debugger is entered or a flash download runs. Kinds without
// a case are ignored.
void Adapter::TakeDownloadProgress(uint32_t kind, const std::string& text, uint32_t value) {
    switch (kind) {
        case PRJ_PBAR_INIT:
            StartProgress(text.empty() ? "Loading" : text);
            break;
        case PRJ_PBAR_TEXT:
            UpdateProgress(text, std::nullopt);
            break;
        case PRJ_PBAR_SET:
            // The limit is applied while the value is unsigned: 4294967295 becomes 100 here, where
            // a plain cast to int would give -1 and show as 0.
            UpdateProgress({}, int(std::min<uint32_t>(value, 100)));
            break;
        case PRJ_PBAR_STOP:
            EndProgress();
            break;
        default:
            break;
    }
}

void Adapter::PollSerial() {
    if (!target_ready_ || lost_ || !ide_.IsOpen()) return;
    for (uint16_t channel = 0; channel < kSerialChannels; ++channel) {
        // The refusal is kept per channel, so the others are still read.
        if (serial_refused_[channel]) continue;
        try {
            std::string text = serial_read(ide_, channel);
            if (!text.empty())
                Output("stdout", channel == 0 ? text : "[serial " + std::to_string(channel) + "] " + text);
        } catch (const IdeError& e) {
            // A channel the target does not have is not asked for again.
            if (e.status == DR_STATUS_OUT_OF_RANGE || e.status == DR_STATUS_NOT_SUPPORTED) {
                serial_refused_[channel] = true;
            } else {
                // After another kind of error the remaining channels are left for the next poll,
                // which starts again at channel 0.
                Log(e.what());
                return;
            }
        }
    }
}

void Adapter::TakeAgentMessage(const IdeMessage& m) {
    const std::string text = cli::agent_message_text(m.View());
    if (!text.empty()) Output("console", text + "\n");
}

void Adapter::TakeMessageBox(const IdeMessage& m) {
    std::string text = m.Text(20, m.Word(16));
    if (text.empty()) return;
    Output("important", text + "\n");
}

}  // namespace rako::dap
