// The simulated IDE's command line: the library's "-j<mode> -s<port>", its
// own options, and --help.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/options.h"

namespace rako::sim {
namespace {

// Runs argument lists through parse_options without starting the simulator. Each test hands its
// list to parse, which gives back either the filled Options or an empty optional with the reason
// in error. Together the tests fix which arguments are required, which forms a value may take and
// when help overrides the rest.
std::optional<Options> parse(std::vector<const char*> args, std::string& error) {
    // parse_options expects the program's name first, as in main; args is a copy, so the caller's
    // list is not changed.
    args.insert(args.begin(), "rako-sim");
    return parse_options(int(args.size()), args.data(), error);
}

TEST(SimOptions, HelpNeedsNothingElseAndWinsOverBadArguments) {
    // Two cases put a bad argument ahead of the help switch, so parsing may not give up at the
    // first mistake.
    const std::vector<std::vector<const char*>> cases = {
        {"--help"}, {"-h"}, {"-j0", "-s5101", "-h"}, {"--bogus", "--help"}, {"--pace-ms=x", "-h"}};
    for (const auto& args : cases) {
        std::string error;
        auto o = parse(args, error);
        ASSERT_TRUE(o) << args.back() << ": " << error;
        EXPECT_TRUE(o->help);
    }
}

TEST(SimOptions, LibraryCommandLineRunsWithoutHelp) {
    std::string error;
    auto o = parse({"-j1", "-s5101"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_FALSE(o->help);
    EXPECT_EQ(o->mode, 1);
    EXPECT_EQ(o->port, 5101);
    EXPECT_FALSE(parse({"-j0"}, error)) << "the port is required";
    EXPECT_EQ(error, "missing -s<port>");
}

TEST(SimOptions, ScenarioTakesTheNextArgumentOrAnEqualsSign) {
    std::string error;
    for (const auto& args : std::vector<std::vector<const char*>>{{"-j0", "-s1", "--scenario", "f.txt"},
                                                                  {"-j0", "-s1", "--scenario=f.txt"}}) {
        auto o = parse(args, error);
        ASSERT_TRUE(o) << error;
        EXPECT_EQ(o->scenario, "f.txt");
    }
    // With nothing after it, --scenario has no value to take and the whole parse fails.
    EXPECT_FALSE(parse({"-j0", "-s1", "--scenario"}, error)) << "the file is missing";
}

TEST(SimOptions, ChaosTakesASeed) {
    std::string error;
    for (const auto& args :
         std::vector<std::vector<const char*>>{{"-j0", "-s1", "--chaos", "42"}, {"-j0", "-s1", "--chaos=42"}}) {
        auto o = parse(args, error);
        ASSERT_TRUE(o) << error;
        EXPECT_EQ(o->chaos, std::optional<uint64_t>(42));
    }
    // Without the option the seed is empty, which keeps it distinct from a seed of 0.
    EXPECT_FALSE(parse({"-j0", "-s1"}, error)->chaos);
    for (const auto& bad :
         std::vector<std::vector<const char*>>{{"-j0", "-s1", "--chaos"}, {"-j0", "-s1", "--chaos=x"}})
        EXPECT_FALSE(parse(bad, error)) << bad.back();
}

TEST(SimOptions, HelpNamesEveryOption) {
    const std::string help = std::string(kUsage) + kHelp;
    // Usage and help are searched as one text, so an option may be named in either.
    for (const char* option : {"-j<mode>", "-s<port>", "--project=", "--pace-ms=", "--run-ms=", "--scenario",
                               "--send-timeout-ms=", "--chaos", "--log=", "-vv", "--help"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace rako::sim
