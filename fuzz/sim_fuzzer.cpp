// The simulated IDE's readers of untrusted input: .dr2 project text, source
// text through the preprocessor, the program model and the linker, and
// request sequences dispatched to an IDE with no project, with the fixture
// project loaded, or debugging it.
//
// Input: mode (u8: 0 project text, 1 C source, 2 assembler source, 3
// requests), then for 0 to 2 the text; for 3 a state (u8: 0 to 2) and
// requests of u16 code, u16 length and that many data bytes.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "RAKO.h"
#include "fuzz_input.h"
#include "protocol/wire.h"
#include "sim/build/preprocessor.h"
#include "sim/ide.h"
#include "sim/project/dr2_parser.h"
#include "sim/session/session.h"
#include "sim/target/linker.h"
#include "sim/target/source_unit.h"

namespace {

namespace fs = std::filesystem;
using namespace rako::sim;

fs::path g_project;

// A small project of the fixture's own, written once.
void write_fixture() {
    fs::path dir = fs::temp_directory_path() / "rako-sim-fuzz";
    fs::create_directories(dir);
    std::ofstream(dir / "f.dr2") << "[project]\nname = F\n[group Src]\nfile = main.c\nfile = boot.s\n";
    std::ofstream(dir / "main.c") << "int n;\nint f(int a)\n{\n  n += a;\n  return n;\n}\nint main(void)\n{\n"
                                     "  while (1) {\n    f(2);\n    printf(\"%d\\n\", n);\n  }\n}\n";
    std::ofstream(dir / "boot.s") << "    .global Reset_Handler\nReset_Handler:\n    bl main\n    b .\n";
    g_project = dir / "f.dr2";
}

// Runs what the IDE has to do now (pace 0: every step is due at once). A
// build makes its steps on a thread of its own, so its job may need a
// moment before it has them: bounded by time, not by turns.
void settle(Ide& ide) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (ide.job && std::chrono::steady_clock::now() < until) {
        ide.Advance();
        std::this_thread::yield();
    }
    ide.Advance();
}

void send(Ide& ide, uint32_t code, const uint8_t* data, size_t len) {
    auto m = std::make_unique<DRWIRE_MSG>();
    if (len > rako::wire::kMaxData) len = rako::wire::kMaxData;
    rako::wire::build(*m, code, uint32_t(len), data);
    dispatch(ide, *m);
    settle(ide);
}

void requests(rako::fuzz::FuzzInput& in) {
    Options o;
    o.pace_ms = 0;
    o.run_ms = 1;
    Ide ide(o);
    uint8_t state = in.U8() % 3;
    if (state >= 1) {
        auto loaded = load_dr2(g_project);
        if (!loaded.project) __builtin_trap();
        ide.SetProject(std::move(loaded.project));
    }
    if (state == 2) {
        send(ide, PRJ_BUILD, nullptr, 0);
        send(ide, DBG_ENTER, nullptr, 0);
        if (!ide.debugger.Active()) __builtin_trap();
    }
    auto rest = in.Rest();
    size_t at = 0;
    while (at + 4 <= rest.size()) {
        uint32_t code = uint32_t(rest[at] | rest[at + 1] << 8);
        size_t len = size_t(rest[at + 2] | rest[at + 3] << 8);
        at += 4;
        if (len > rest.size() - at) len = rest.size() - at;
        send(ide, code, rest.data() + at, len);
        at += len;
        if (ide.exit_requested) return;
    }
}

void source(std::string_view text, Language language) {
    SourceInput src{"fuzz.c", g_project.parent_path() / "fuzz.c", std::string(text), language};
    Preprocessed pre = preprocess(src, {}, {});
    LinkInput input{"fuzz.c", language == Language::C ? parse_c(pre.lines) : parse_assembler(pre.lines)};
    std::vector<LinkInput> inputs;
    inputs.push_back(std::move(input));
    link_program(std::move(inputs), MemoryRange{"ROM", 0, 0x40000, false},
                 MemoryRange{"RAM", 0x20000000, 0x8000, true});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    write_fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rako::fuzz::FuzzInput in(data, size);
    uint8_t mode = in.U8() % 4;
    if (mode == 3) {
        requests(in);
        return 0;
    }
    auto rest = in.Rest();
    std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    if (mode == 0) {
        std::string error;
        parse_dr2(text, g_project, error);
    } else {
        source(text, mode == 1 ? Language::C : Language::Assembler);
    }
    return 0;
}
