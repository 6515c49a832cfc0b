// The simulator's parts directly: the .dr2 parser, the preprocessor and the
// program model that builds and debugging rest on.
#include <gtest/gtest.h>

#include <cmath>

#include "RAKO.h"
#include "sim/build/preprocessor.h"
#include "sim/project/dr2_parser.h"
#include "sim/target/linker.h"
#include "sim/target/machine.h"
#include "sim/target/value.h"

namespace rako::sim {
namespace {

// Feeds short texts to the simulator's parts within the test process and checks what comes out.
// Project text goes through parse_dr2. Source text goes through preprocess, then parse_c or
// parse_assembler, then link_program, and a Machine runs the resulting Program line by line. The
// machine is given its memory, serial channels and registers, and loads the image before it runs
// anything.
TEST(SimDr2, ReadsSectionsOptionsAndFiles) {
    // Parsing sits in a lambda that returns a value, where ASSERT_ macros do not compile; the
    // ASSERT_ after it stops the test if p is empty.
    auto p = [] {
        std::string error;
        auto r = parse_dr2(
            "[project]\nname = P\nrom = 0x1000, 0x800\n[target T1]\ncdefine = A\n[group G]\n"
            "file = a.c\nfile = b.s\n[file G | b.s]\nexclude = yes\nadefine = B\n",
            "/x/p.dr2", error);
        EXPECT_TRUE(r) << error;
        return r;
    }();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->targets.front().name, "T1");
    EXPECT_EQ(p->targets.front().options.at(OPT_CDEF), "A");
    ASSERT_EQ(p->groups.size(), 1u);
    ASSERT_EQ(p->groups[0].files.size(), 2u);
    // The [file G | b.s] section finds the file by group and name, so its exclude and adefine land
    // on the second file.
    EXPECT_TRUE(p->groups[0].files[1].excluded);
    EXPECT_EQ(p->groups[0].files[1].options.at(OPT_ADEF), "B");
    EXPECT_EQ(p->rom.base, 0x1000u);
    EXPECT_EQ(p->SourcePath(p->groups[0].files[0]), std::filesystem::path("/x/a.c"));
}

TEST(SimDr2, ErrorsNameTheLine) {
    // Line numbers count from 1; overlaps and a missing [project] concern the whole file and carry
    // none. The rom of 0x2000 bytes at 0x3FFFF000 ends at 0x40001000, so a range's end counts as
    // well as its base.
    const std::pair<const char*, const char*> cases[] = {
        {"name = x\n", "line 1: entry outside a section"},
        {"[project]\n[group G]\nfile = a.c\nfile = a.c\n", "line 4: file listed twice in the group"},
        {"[project]\n[file G | a.c]\n", "line 2: no such group"},
        {"[project]\nrom = 0x0, 0\n", "line 2: expected BASE, SIZE"},
        {"[project]\noutput = ../evil\n", "line 2: output is a plain name"},
        {"[project]\n[target T]\nmemranges = x\n", "line 3: memranges follows from rom and ram"},
        {"[project]\n[widget W]\n", "line 2: unknown section"},
        {"; only a comment\n", "no [project] section: not a project file"},
        {"[project]\nrom = 0x20000000, 0x100\n", "rom and ram overlap"},
        {"[project]\nram = 0x40008000, 0x100\n", "ram overlaps the peripheral block"},
        {"[project]\nrom = 0x3FFFF000, 0x2000\n", "rom overlaps the peripheral block"},
    };
    for (const auto& [text, want] : cases) {
        std::string error;
        EXPECT_FALSE(parse_dr2(text, "p.dr2", error)) << text;
        EXPECT_NE(error.find(want), std::string::npos) << text << " gave: " << error;
    }
}

TEST(SimPreprocessor, ConditionsDefinesAndDiagnostics) {
    Defines d;
    // Commas and spaces both separate entries. FAST has no value, which is enough for
    // defined(FAST); OFF is defined but 0, so #if OFF takes its #else side.
    add_defines(d, "FAST, LEVEL=2 OFF=0");
    SourceInput src{"m.c", "m.c",
                    "#if LEVEL > 1 && defined(FAST)\n#warning \"fast\"\n#elif 1\n#error no\n#endif\n"
                    "#if OFF\nint hidden;\n#else\nint shown; /* c */ // d\n#endif\n#define N 7\nint a = N;\n#endif\n",
                    Language::C};
    Preprocessed out = preprocess(src, d, {});
    ASSERT_EQ(out.diagnostics.size(), 2u);
    EXPECT_EQ(out.diagnostics[0].Format(), "m.c(2): warning: fast");
    // The first #if is taken, so the #elif after it is skipped with its #error, true or not. The
    // stray #endif does not keep the good lines from being returned.
    EXPECT_EQ(out.diagnostics[1].Format(), "m.c(13): error: #endif without #if");
    ASSERT_EQ(out.lines.size(), 2u);
    EXPECT_EQ(out.lines[0].text, "int shown;");
    // Directives and skipped lines leave no entry, yet a kept line still has its source number.
    EXPECT_EQ(out.lines[1].number, 12u);
    EXPECT_EQ(out.lines[1].text, "int a = 7;");
}

Program link(const std::string& c_source, const std::string& asm_source = "") {
    std::vector<LinkInput> inputs;
    if (!asm_source.empty()) {
        auto pre = preprocess({"s.s", "s.s", asm_source, Language::Assembler}, {}, {});
        inputs.push_back({"s.s", parse_assembler(pre.lines)});
    }
    auto pre = preprocess({"m.c", "m.c", c_source, Language::C}, {}, {});
    inputs.push_back({"m.c", parse_c(pre.lines)});
    LinkResult r = link_program(std::move(inputs), {"ROM", 0, 0x1000, false}, {"RAM", 0x20000000, 0x1000, true});
    // The message is evaluated only on failure, so front() is not called on an empty list. After a
    // failed link the caller gets an empty Program.
    EXPECT_TRUE(r.errors.empty()) << r.errors.front();
    return r.program ? *r.program : Program{};
}

TEST(SimProgram, ExecutionFollowsCallsLoopsAndAssignments) {
    Program p = link(
        "int n = 5;\nunsigned char flag;\n\nvoid bump(void)\n{\n    n += 2;\n}\n\nint main(void)\n{\n"
        "    flag = 1;\n    for (;;) {\n        bump();\n        n--;\n    }\n}\n",
        "    .global Reset_Handler\nReset_Handler:\n    bl main\n    b .\n");
    ASSERT_EQ(p.functions.size(), 3u);
    EXPECT_EQ(p.functions[p.entry].name, "Reset_Handler");
    Memory mem;
    mem.SetRegions({{"ROM", 0, 0x1000, false}, {"RAM", 0x20000000, 0x1000, true}});
    SerialChannels serial;
    VirtualRegisters vtrs;
    Machine m(p, mem, serial, vtrs);
    m.LoadImage();
    m.RunToMain();
    ASSERT_EQ(m.CurrentLine(), p.functions[p.main].first_line);
    auto n = [&] { return m.VariableValue(*p.FindVariable("n"))->AsInt(); };
    EXPECT_EQ(n(), 5);
    std::vector<Access> acc;
    std::vector<int> lines;
    // The line is noted before it runs. Nine steps make two rounds of the loop, and n goes 5, 7,
    // 6, 8, 7.
    for (int i = 0; i < 9; ++i) {
        lines.push_back(int(p.lines[m.CurrentLine()].number));
        m.ExecuteLine(acc);
    }
    // flag = 1, for, bump(), n += 2, n--, then round the loop from its head.
    EXPECT_EQ(lines, (std::vector<int>{11, 12, 13, 6, 14, 12, 13, 6, 14}));
    EXPECT_EQ(n(), 7);
    EXPECT_EQ(p.lines[m.CurrentLine()].number, 12u);
    // Two more lines, the for and the call, leave the machine inside bump with both callers still
    // on the stack.
    m.ExecuteLine(acc);
    m.ExecuteLine(acc);
    EXPECT_EQ(m.Frames().size(), 3u) << "Reset_Handler, main, bump";
}

TEST(SimProgram, LinkRefusesDuplicatesAndOverflow) {
    auto errors = [](const std::string& a, const std::string& b, uint64_t ram) {
        std::vector<LinkInput> in;
        for (const auto* s : {&a, &b}) {
            auto pre = preprocess({"x.c", "x.c", *s, Language::C}, {}, {});
            // Both texts are preprocessed as x.c, so the names in a link error come from here.
            // Comparing addresses tells them apart even if the texts are equal.
            in.push_back({s == &a ? "a.c" : "b.c", parse_c(pre.lines)});
        }
        return link_program(std::move(in), {"ROM", 0, 0x1000, false}, {"RAM", 0x20000000, ram, true}).errors;
    };
    auto dup = errors("int main(void) { return 0; }\n", "int main(void) { return 1; }\n", 0x1000);
    ASSERT_EQ(dup.size(), 1u);
    EXPECT_EQ(dup[0], "error: symbol main multiply defined (by a.c and b.c)");
    auto big = errors("char buf[8192];\n", "int main(void) { return 0; }\n", 0x1000);
    ASSERT_EQ(big.size(), 1u);
    EXPECT_NE(big[0].find("RAM overflow"), std::string::npos);
    // 8,192 arrays of 512 KiB: 4 GiB and more, summed without wrapping.
    std::string arrays;
    // Each array takes 65536 * 8 = 2^19 bytes, and 8192 of them make 2^32. A 32-bit sum would wrap
    // to 0, and the remaining 0x400 would seem to fit the RAM.
    for (int i = 0; i < 8192; ++i) arrays += "double big" + std::to_string(i) + "[65536];\n";
    auto huge = errors(arrays, "int main(void) { return 0; }\n", 0x8000);
    ASSERT_EQ(huge.size(), 1u);
    EXPECT_EQ(huge[0], "error: RAM overflow: program needs " + std::to_string((8192ull << 19) + 0x400) +
                           " bytes, RAM has 32768");
}

// A label after a function's last instruction is its end: a branch there
// returns, also from the last file linked, where nothing follows.
TEST(SimProgram, LabelAtTheEndOfAFunctionEndsIt) {
    // link() puts assembler first; here it goes last, so that done labels the end of the whole
    // program.
    std::vector<LinkInput> inputs;
    auto c = preprocess({"m.c", "m.c", "int main(void)\n{\n    finish();\n    return 0;\n}\n", Language::C}, {}, {});
    inputs.push_back({"m.c", parse_c(c.lines)});
    auto s = preprocess(
        {"s.s", "s.s", "    .global finish\nfinish:\n    movs r0, #1\n    b done\ndone:\n", Language::Assembler}, {},
        {});
    inputs.push_back({"s.s", parse_assembler(s.lines)});
    LinkResult r = link_program(std::move(inputs), {"ROM", 0, 0x1000, false}, {"RAM", 0x20000000, 0x1000, true});
    ASSERT_TRUE(r.program) << r.errors.front();
    const Program& p = *r.program;
    for (const auto& l : p.lines) {
        // The one negative value allowed for next is -1; otherwise it stays within the function's
        // own lines and cannot lead into a neighbour.
        EXPECT_GE(l.next, l.next < 0 ? -1 : p.functions[l.function].first_line) << l.text;
        EXPECT_LE(l.next, p.functions[l.function].last_line) << l.text;
    }
    Memory mem;
    mem.SetRegions({{"ROM", 0, 0x1000, false}, {"RAM", 0x20000000, 0x1000, true}});
    SerialChannels serial;
    VirtualRegisters vtrs;
    Machine m(p, mem, serial, vtrs);
    m.LoadImage();
    std::vector<Access> acc;
    std::vector<uint32_t> lines;
    // The bound of 10 ends the test even if a wrong branch loops.
    for (int i = 0; i < 10 && !m.Halted(); ++i) {
        lines.push_back(p.lines[m.CurrentLine()].number);
        m.ExecuteLine(acc);
    }
    // finish(), movs, b done (back in main), return 0, then the program ends.
    EXPECT_EQ(lines, (std::vector<uint32_t>{3, 3, 4, 4}));
    EXPECT_TRUE(m.Halted());
}

}  // namespace
}  // namespace rako::sim

namespace rako::sim {
namespace {

// Doubles beyond the 64-bit range saturate; C's own conversions stay.
TEST(SimValue, FloatsConvertToIntegersWithoutOverflow) {
    // NaN gives 0 and fractions are cut toward zero. 1.5 * 2^63 is past INT64_MAX but fits 64
    // unsigned bits, so it keeps those bits and reads as -4611686018427387904 instead of
    // saturating.
    const std::pair<double, int64_t> cases[] = {
        {1e300, INT64_MAX},
        {-1e300, INT64_MIN},
        {std::nan(""), 0},
        {-2.9, -2},
        {9223372036854775808.0 * 1.5, int64_t(uint64_t(13835058055282163712ull))},
    };
    for (const auto& [d, want] : cases) EXPECT_EQ(Value::OfDouble(d).AsInt(), want) << d;
}

}  // namespace
}  // namespace rako::sim
