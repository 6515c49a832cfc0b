// Hosts that call the library while a thread or the process ends (exit
// handlers, key destructors): each call is served, nothing freed is used
// and nothing leaks (the sanitizer stages check the last two).
#include <string>

#include "ide_fixture.h"
#include "process_tools.h"

namespace rako::test {
namespace {

class ThreadEndHost : public ::testing::TestWithParam<const char*> {};

TEST_P(ThreadEndHost, CallsFromThreadAndProcessEndAreServed) {
    TestIde ide;
    Program p;
    ASSERT_TRUE(start_program({RAKO_THREAD_END_HOST, GetParam(), std::to_string(ide.Port())}, p));
    auto code = wait_program(p, 60000);
    if (!code) end_program(p);
    ASSERT_TRUE(code) << "the host hangs";
    EXPECT_EQ(*code, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ThreadEndHost, ::testing::Values("atexit", "keys"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace rako::test
