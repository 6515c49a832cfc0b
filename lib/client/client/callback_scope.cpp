#include "client/callback_scope.h"

namespace rako {

namespace {

// Depth of each kind on this thread.
thread_local int depth[3] = {};

int& depth_of(CallbackKind kind) { return depth[static_cast<int>(kind)]; }

}  // namespace

CallbackScope::CallbackScope(CallbackKind kind) : kind_(kind) { ++depth_of(kind); }

CallbackScope::~CallbackScope() { --depth_of(kind_); }

bool CallbackScope::inside() { return holds_library_lock() || depth_of(CallbackKind::Notification) > 0; }

bool CallbackScope::holds_library_lock() {
    return depth_of(CallbackKind::Command) > 0 || depth_of(CallbackKind::Log) > 0;
}

bool CallbackScope::inside_log() { return depth_of(CallbackKind::Log) > 0; }

}  // namespace rako
