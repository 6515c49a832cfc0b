#include "tester_callbacks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "notifications.h"
#include "traffic_classifier.h"

namespace rako::tester {

namespace {
// Offsets in a progress report's data: its kind, then the counted text.
constexpr size_t kProgressTextLengthOffset = 16;
constexpr size_t kProgressTextOffset = 20;
// PRJDATA: nLen, nCode, then the text.
constexpr size_t kBuildTextOffset = 8;

// The counted text of a report as the notification of its kind.
using TextNotification = Notification (*)(std::string text);
template <class Kind>
Notification make(std::string text) {
    return Kind{{std::move(text)}};
}

struct ProgressKind {
    uint32_t code;
    TextNotification notification;
};
constexpr ProgressKind kProgressKinds[] = {
    {PRJ_PBAR_INIT, make<ProgressInit>},
    {PRJ_PBAR_STOP, make<ProgressStop>},
    {PRJ_PBAR_SET, make<ProgressSet>},
    {PRJ_PBAR_TEXT, make<ProgressText>},
};

// memcpy lets the offset be unaligned; callers first check that four bytes are held there.
uint32_t word_at(const DRWIRE_MSG& msg, size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, msg.aData + offset, sizeof value);
    return value;
}

// The length checks here start from this capped value, not from the nDataLen the message states.
size_t data_length(const DRWIRE_MSG& msg) { return std::min<size_t>(msg.nDataLen, DRWIRE_MAX_DATA); }

// Sends the counted text whose length word stands at length_offset and whose
// characters start at text_offset, limited to what the message holds.
void send_counted_text(TextNotification kind, const DRWIRE_MSG& msg, size_t length_offset, size_t text_offset) {
    const size_t held = data_length(msg);
    if (held < length_offset + 4) return;
    const size_t room = held > text_offset ? held - text_offset : 0;
    const size_t n = std::min<size_t>(word_at(msg, length_offset), room);
    send_notification(kind(std::string(reinterpret_cast<const char*>(msg.aData + text_offset), n)));
}

void on_progress(const DRWIRE_MSG& msg) {
    if (data_length(msg) < 4) return;
    const uint32_t code = word_at(msg, 0);
    for (const ProgressKind& kind : kProgressKinds) {
        if (kind.code == code)
            send_counted_text(kind.notification, msg, kProgressTextLengthOffset, kProgressTextOffset);
    }
}
}  // namespace

// Nothing may leave a callback: a notification that finds no memory is not sent.
void RAKO_CALL tester_notify_callback(uint32_t, int32_t type, void* data) try {
    if (!data) return;
    switch (type) {
        case RAKO_CB_DISCONNECTED: {
            int32_t handle = 0;
            std::memcpy(&handle, data, sizeof handle);
            send_notification(ConnectionLost{handle});
            break;
        }
        case RAKO_CB_BUILD_OUTPUT:
            send_counted_text(make<BuildLine>, *static_cast<const DRWIRE_MSG*>(data), 0, kBuildTextOffset);
            break;
        case RAKO_CB_PBAR:
            on_progress(*static_cast<const DRWIRE_MSG*>(data));
            break;
        default:  // asynchronous reports reach the tester through the traffic log
            break;
    }
} catch (const std::bad_alloc&) {
}

void RAKO_CALL tester_log_callback(const char* text, int32_t length) {
    if (!text || length < 0) return;
    const std::string_view entry(text, static_cast<size_t>(length));
    const TrafficClass traffic = classify_traffic(entry);
    if (traffic.route == TrafficRoute::VantorLog) {
        send_vantor_line(LEVEL_MESSAGE, entry);
    } else {
        send_log_line(traffic.level, entry);
    }
}

}  // namespace rako::tester
