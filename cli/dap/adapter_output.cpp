// What reaches the client besides answers: progress of builds and
// downloads, serial output, the target agent's messages, message boxes.
#include "adapter.h"

#include <algorithm>

#include "../message_data.h"
#include "target_access.h"

namespace rako::dap {

namespace {

constexpr uint16_t kSerialChannels = 4;

}  // namespace

void Adapter::start_progress(const std::string& title) {
    if (!client_progress_) return;
    end_progress();
    progress_id_ = "rako-" + std::to_string(++progress_number_);
    send_event("progressStart", {{"progressId", progress_id_}, {"title", title}, {"cancellable", false}});
}

void Adapter::update_progress(const std::string& message, std::optional<int> percent) {
    if (progress_id_.empty()) return;
    Json body = {{"progressId", progress_id_}};
    if (!message.empty()) body["message"] = message;
    if (percent) body["percentage"] = std::clamp(*percent, 0, 100);
    send_event("progressUpdate", std::move(body));
}

void Adapter::end_progress(const std::string& message) {
    if (progress_id_.empty()) return;
    Json body = {{"progressId", progress_id_}};
    if (!message.empty()) body["message"] = message;
    send_event("progressEnd", std::move(body));
    progress_id_.clear();
}

void Adapter::take_download_progress(uint32_t kind, const std::string& text, uint32_t value) {
    switch (kind) {
        case PRJ_PBAR_INIT:
            start_progress(text.empty() ? "Loading" : text);
            break;
        case PRJ_PBAR_TEXT:
            update_progress(text, std::nullopt);
            break;
        case PRJ_PBAR_SET:
            update_progress({}, int(std::min<uint32_t>(value, 100)));
            break;
        case PRJ_PBAR_STOP:
            end_progress();
            break;
        default:
            break;
    }
}

void Adapter::poll_serial() {
    if (!target_ready_ || lost_ || !ide_.is_open()) return;
    for (uint16_t channel = 0; channel < kSerialChannels; ++channel) {
        if (serial_refused_[channel]) continue;
        try {
            std::string text = serial_read(ide_, channel);
            if (!text.empty())
                output("stdout", channel == 0 ? text : "[serial " + std::to_string(channel) + "] " + text);
        } catch (const IdeError& e) {
            // A channel the target does not have is not asked for again.
            if (e.status == DR_STATUS_OUT_OF_RANGE || e.status == DR_STATUS_NOT_SUPPORTED) {
                serial_refused_[channel] = true;
            } else {
                log(e.what());
                return;
            }
        }
    }
}

void Adapter::take_agent_message(const IdeMessage& m) {
    const std::string text = cli::agent_message_text(m.view());
    if (!text.empty()) output("console", text + "\n");
}

void Adapter::take_message_box(const IdeMessage& m) {
    std::string text = m.text(20, m.word(16));
    if (text.empty()) return;
    output("important", text + "\n");
}

}  // namespace rako::dap
