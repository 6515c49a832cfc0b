// Allocation-failure injection for the few places that allocate after a
// connection exists. Tests arm it to make exactly one of those allocations
// fail; in normal use it costs one relaxed atomic load per site.
#pragma once

namespace rako::alloc_fault {

// The n-th hooked allocation from now on fails (1: the next one); 0 disarms.
void fail_nth(int n);

// Called by each hooked site just before it allocates: false means behave
// as if the allocation had failed. A failure disarms the hook.
bool allow();

}  // namespace rako::alloc_fault
