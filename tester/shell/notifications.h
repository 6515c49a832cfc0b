// Notifications to the main dialog: the registered message
// "UWM_NOTIFY_DIALOG_DR3", sent synchronously with a kind and a heap block
// that the sender allocates and the main dialog's handler frees. The command
// thread and the library's threads (through the tester's callbacks) send
// them; the sender waits until the GUI thread has handled each one.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "RAKO.h"
#include "platform/registered_message.h"

namespace rako::tester {

inline constexpr char kNotifyMessageName[] = "UWM_NOTIFY_DIALOG_DR3";

enum NotifyKind : int32_t {
    NOTIFY_LOG_LINE = 0,          // LogLineBlock
    NOTIFY_VNT_LINE = 1,          // LogLineBlock, level 0
    NOTIFY_CONNECTED = 2,         // ConnectionBlock: handle, port
    NOTIFY_CONNECTION_LOST = 3,   // ConnectionBlock: handle, 0
    NOTIFY_NOT_CONNECTED = 4,     // no block
    NOTIFY_BUILD_OUTPUT = 5,      // TextBlock
    NOTIFY_EXPRESSION_VALUE = 6,  // TVAL as three 32-bit words
    NOTIFY_BREAKPOINT_LIST = 7,   // BreakpointListBlock
    NOTIFY_BUILD_LINE = 8,        // TextBlock
    NOTIFY_PBAR_INIT = 9,         // TextBlock
    NOTIFY_PBAR_TEXT = 10,        // TextBlock
    NOTIFY_PBAR_SET = 11,         // TextBlock
    NOTIFY_PBAR_STOP = 12,        // TextBlock
    NOTIFY_FAILED = 13,           // no block
    NOTIFY_SUCCEEDED = 14,        // no block
};

// Log levels of NOTIFY_LOG_LINE; the main log makes an entry kind of each.
enum LogLevel : int32_t {
    LEVEL_MESSAGE = 0,
    LEVEL_COMMENT = 1,
    LEVEL_WARNING = 2,
    LEVEL_DATA = 3,
    LEVEL_ERROR = 4,
    LEVEL_TRACE = 5,
};

inline constexpr size_t kLogTextMax = 4092;

struct LogLineBlock {
    int32_t level;
    char text[4096];  // at most kLogTextMax characters, NUL-terminated
};
static_assert(sizeof(LogLineBlock) == 4100);

struct ConnectionBlock {
    int32_t handle;
    int32_t port;
};

// n text bytes and a NUL; n + 8 bytes are allocated.
struct TextBlock {
    uint32_t length;
    char text[1];
};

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

// Where notifications go: the main dialog, or a test's recorder. Set before
// the command thread starts and read afterwards.
void SetNotifyReceiver(MessageReceiver* receiver);
MessageReceiver* NotifyReceiver();

// Sends one notification and waits until it is handled; the block belongs
// to the message from here on.
void SendNotification(NotifyKind kind, void* block = nullptr);

// Builders that send. When a block cannot be allocated nothing is sent.
// The text is taken as it is (never read as a format) and cut to
// kLogTextMax characters.
void SendLogLine(NotifyKind kind, int32_t level, std::string_view text);
// printf-style lines of the tester's own.
void SendLogLineF(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SendText(NotifyKind kind, const char* text, size_t length);
void SendConnection(NotifyKind kind, int32_t handle, int32_t port);

// Readers for the handler's side.
inline QString TextOf(const TextBlock* block) {
    return block ? QString::fromUtf8(block->text, static_cast<qsizetype>(block->length)) : QString();
}

}  // namespace rako::tester
