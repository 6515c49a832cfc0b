/*
 * Builds notifications on whichever thread calls and passes them to the current hand-over target.
 * The line helpers cut their text first, and all of them end in send_notification.
 */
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

void set_notification_target(NotificationHandOver* hand_over) { g_target = hand_over; }

void send_notification(Notification notification) {
    // Loaded once, so that the null check and the call use the same pointer even if the target
    // changes in between.
    NotificationHandOver* target = g_target;
    if (!target) return;
    try {
        target->Send(std::move(notification));
    } catch (const std::bad_alloc&) {
    }
}

// A notification that cannot be built for want of memory is not sent.
void send_log_line(int32_t level, std::string_view text) {
    try {
        // The text is copied before send_notification is entered, so its own handler would not
        // catch a failure here.
        send_notification(LogLine{level, cut(text)});
    } catch (const std::bad_alloc&) {
    }
}

void send_vantor_line(int32_t level, std::string_view text) {
    try {
        send_notification(VantorLine{level, cut(text)});
    } catch (const std::bad_alloc&) {
    }
}

void send_log_line_f(int32_t level, const char* format, ...) {
    char text[kLogTextMax + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    send_log_line(level, text);
}

}  // namespace rako::tester
