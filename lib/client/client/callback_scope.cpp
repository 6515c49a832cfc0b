/*
 * Keeps per-thread counts of open callback scopes, so each query answers for the calling thread
 * alone.
 */
#include "client/callback_scope.h"

namespace rako {

namespace {

// Depth of each kind on this thread.
thread_local int depth[3] = {};

// The enumerator value is the index: a fourth kind needs a larger array.
int& depth_of(CallbackKind kind) { return depth[static_cast<int>(kind)]; }

}  // namespace

CallbackScope::CallbackScope(CallbackKind kind) : kind_(kind) { ++depth_of(kind); }

// Nested scopes of one kind drop from 2 to 1, so the outer still counts.
CallbackScope::~CallbackScope() { --depth_of(kind_); }

bool CallbackScope::Inside() { return HoldsLibraryLock() || depth_of(CallbackKind::Notification) > 0; }

bool CallbackScope::HoldsLibraryLock() {
    return depth_of(CallbackKind::Command) > 0 || depth_of(CallbackKind::Log) > 0;
}

bool CallbackScope::InsideLog() { return depth_of(CallbackKind::Log) > 0; }

}  // namespace rako
