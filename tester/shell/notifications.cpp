#include "notifications.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "notification_hand_over.h"

namespace rako::tester {

namespace {
std::atomic<NotificationHandOver*> g_target{nullptr};

std::string cut(std::string_view text) { return std::string(text.substr(0, kLogTextMax)); }
}  // namespace

void SetNotificationTarget(NotificationHandOver* handOver) { g_target = handOver; }

void SendNotification(Notification notification) {
    NotificationHandOver* target = g_target;
    if (!target) return;
    try {
        target->Send(std::move(notification));
    } catch (const std::bad_alloc&) {
    }
}

// A notification that cannot be built for want of memory is not sent.
void SendLogLine(int32_t level, std::string_view text) {
    try {
        SendNotification(LogLine{level, cut(text)});
    } catch (const std::bad_alloc&) {
    }
}

void SendVantorLine(int32_t level, std::string_view text) {
    try {
        SendNotification(VantorLine{level, cut(text)});
    } catch (const std::bad_alloc&) {
    }
}

void SendLogLineF(int32_t level, const char* format, ...) {
    char text[kLogTextMax + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    SendLogLine(level, text);
}

}  // namespace rako::tester
