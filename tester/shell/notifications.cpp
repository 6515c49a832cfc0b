/*
 * Builds zeroed heap blocks and sends each with its kind to the one registered receiver. The Send
 * functions allocate, fill and pass on a block, and do not touch it after SendNotification, since
 * the receiver frees it.
 */
#include "notifications.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rako::tester {

namespace {
MessageReceiver* g_receiver = nullptr;

const RegisteredMessage& notify_message() {
    // Registered on first use. Initialisation of a local static is thread-safe, which matters
    // because several threads send.
    static const RegisteredMessage message(kNotifyMessageName);
    return message;
}

template <class Block>
Block* allocate(size_t size = sizeof(Block)) {
    // Allocated with calloc because the receiver releases the block with free.
    return static_cast<Block*>(std::calloc(1, size));
}
}  // namespace

void SetNotifyReceiver(MessageReceiver* receiver) { g_receiver = receiver; }
MessageReceiver* NotifyReceiver() { return g_receiver; }

void SendNotification(NotifyKind kind, void* block) { notify_message().Send(g_receiver, kind, block); }

void SendLogLine(NotifyKind kind, int32_t level, std::string_view text) {
    auto* block = allocate<LogLineBlock>();
    if (!block) return;
    block->level = level;
    // The text array has 4096 bytes, so 4092 characters and the NUL fit.
    const size_t n = std::min(text.size(), kLogTextMax);
    std::memcpy(block->text, text.data(), n);
    block->text[n] = 0;
    SendNotification(kind, block);
}

void SendLogLineF(int32_t level, const char* format, ...) {
    auto* block = allocate<LogLineBlock>();
    if (!block) return;
    block->level = level;
    va_list args;
    va_start(args, format);
    std::vsnprintf(block->text, kLogTextMax + 1, format, args);
    va_end(args);
    SendNotification(NOTIFY_LOG_LINE, block);
}

void SendText(NotifyKind kind, const char* text, size_t length) {
    // The header takes 4 bytes and the NUL one: a text of 10 bytes uses 15 of the 18 allocated.
    auto* block = allocate<TextBlock>(length + 8);
    if (!block) return;
    block->length = static_cast<uint32_t>(length);
    if (length) std::memcpy(block->text, text, length);
    block->text[length] = 0;
    SendNotification(kind, block);
}

void SendConnection(NotifyKind kind, int32_t handle, int32_t port) {
    auto* block = allocate<ConnectionBlock>();
    if (!block) return;
    *block = {handle, port};
    SendNotification(kind, block);
}

}  // namespace rako::tester
