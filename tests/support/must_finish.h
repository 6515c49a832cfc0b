// For calls that must return within a bound. A call that does not has hung,
// and a hung thread can be neither joined nor abandoned safely, so the test
// program ends at once and names the call.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

namespace rako::test {

template <class T>
T must_finish(std::future<T>& f, int bound_ms, const char* what) {
    if (f.wait_for(std::chrono::milliseconds(bound_ms)) != std::future_status::ready) {
        std::fprintf(stderr, "HANG: %s did not return within %d ms\n", what, bound_ms);
        std::fflush(stderr);
        std::_Exit(1);
    }
    return f.get();
}

// Runs call on a thread of its own and waits for it as must_finish does.
template <class Call>
auto finishes_within(int bound_ms, const char* what, Call call) {
    auto f = std::async(std::launch::async, call);
    return must_finish(f, bound_ms, what);
}

}  // namespace rako::test
