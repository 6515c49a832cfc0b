// Notifications to the main dialog: what the command thread and the
// library's threads (through the tester's callbacks) tell the windows. Each
// is a value of one of the types below, carried whole by the hand-over
// (notification_hand_over.h) to the GUI thread and dispatched there with
// std::visit.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "RAKO.h"

namespace rako::tester {

// Log levels of a log line; the main log makes an entry kind of each.
enum LogLevel : int32_t {
    LEVEL_MESSAGE = 0,
    LEVEL_COMMENT = 1,
    LEVEL_WARNING = 2,
    LEVEL_DATA = 3,
    LEVEL_ERROR = 4,
    LEVEL_TRACE = 5,
};

inline constexpr size_t kLogTextMax = 4092;

// Which posted request a result answers: requests are numbered from 1 in the
// order the request queue takes them; 0 answers none in particular.
using RequestTicket = uint64_t;

inline constexpr int kBreakpointSlots = 128;
struct BreakpointListBlock {
    unsigned char records[kBreakpointSlots][RAKO_BKRSP_SLOT];
    int32_t indexes[kBreakpointSlots];
    int32_t count;
};
static_assert(sizeof(BreakpointListBlock) == 69636);

struct ExpressionValueBlock {
    uint32_t words[3];  // value type, low word, high word
};

// A text reported by the IDE, as many bytes as the message held.
struct ReportedText {
    std::string text;
};

struct LogLine {  // NOTIFY_LOG_LINE
    int32_t level;
    std::string text;  // at most kLogTextMax characters
};
struct VantorLine {  // NOTIFY_VNT_LINE
    int32_t level;
    std::string text;
};
struct Connected {  // NOTIFY_CONNECTED
    int32_t handle;
    int32_t port;
};
struct ConnectionLost {  // NOTIFY_CONNECTION_LOST
    int32_t handle;
};
struct NotConnected {};                 // NOTIFY_NOT_CONNECTED
struct BuildOutput : ReportedText {};   // NOTIFY_BUILD_OUTPUT
struct BuildLine : ReportedText {};     // NOTIFY_BUILD_LINE
struct ProgressInit : ReportedText {};  // NOTIFY_PBAR_INIT
struct ProgressText : ReportedText {};  // NOTIFY_PBAR_TEXT
struct ProgressSet : ReportedText {};   // NOTIFY_PBAR_SET
struct ProgressStop : ReportedText {};  // NOTIFY_PBAR_STOP
struct ExpressionValue {                // NOTIFY_EXPRESSION_VALUE
    RequestTicket ticket;
    ExpressionValueBlock value;
};
struct EnumeratedBreakpoints {  // NOTIFY_BREAKPOINT_LIST; the block is large, so it travels by pointer
    RequestTicket ticket;
    std::shared_ptr<const BreakpointListBlock> list;
};
struct Failed {  // NOTIFY_FAILED
    RequestTicket ticket;
};
struct Succeeded {  // NOTIFY_SUCCEEDED
    RequestTicket ticket;
};

using Notification =
    std::variant<LogLine, VantorLine, Connected, ConnectionLost, NotConnected, BuildOutput, BuildLine, ProgressInit,
                 ProgressText, ProgressSet, ProgressStop, ExpressionValue, EnumeratedBreakpoints, Failed, Succeeded>;

class NotificationHandOver;

// Where the tester's notifications go: the hand-over of the running command
// thread, set while it runs. The library's log callback carries no value of
// the host's, so this one program-wide pointer is how the callbacks reach
// it. Without a target, or without memory, a notification is dropped.
void set_notification_target(NotificationHandOver* hand_over);
void send_notification(Notification notification);

// A log line with the text taken as it is (never read as a format) and cut
// to kLogTextMax characters.
void send_log_line(int32_t level, std::string_view text);
void send_vantor_line(int32_t level, std::string_view text);
// printf-style lines of the tester's own.
void send_log_line_f(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

inline QString text_of(const ReportedText& reported) {
    return QString::fromUtf8(reported.text.data(), static_cast<qsizetype>(reported.text.size()));
}

}  // namespace rako::tester
