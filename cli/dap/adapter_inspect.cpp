// Inspection: the one thread, its stack with source places, registers,
// expressions, and target memory.
#include "adapter.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base64.h"
#include "target_access.h"

#include "../names.h"
#include "../target_values.h"

namespace rako::dap {

namespace {

constexpr int32_t kThreadId = 1;
// References 1 and 2 stand for the two register scopes. 0 is not free for use: in the protocol it
// means a value without children.
constexpr int64_t kCoreRegisters = 1;
constexpr int64_t kVirtualRegisters = 2;
// A memory view asks for a page or so; a larger request gets this much.
constexpr size_t kMaxMemoryRead = 1u << 20;

bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // The casts matter: toupper is undefined for negative values, which a plain char can hold.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool is_integer_type(uint32_t t) {
    // Decided by exclusion, so pointers and enums count as integers and follow the client's wish
    // for hex.
    return t != VTT_float && t != VTT_double && t != VTT_void && t != VTT_struct && t != VTT_union && t != VTT_string;
}

// The bytes a value of the type takes in target memory; 0 where the
// client cannot know it.
size_t size_of(uint32_t t) {
    switch (t) {
        case VTT_char:
        case VTT_uchar:
            return 1;
        case VTT_short:
        case VTT_ushort:
            return 2;
        case VTT_int:
        case VTT_uint:
        case VTT_long:
        case VTT_ulong:
        case VTT_float:
        case VTT_ptr:
            return 4;
        case VTT_double:
        case VTT_int64:
        case VTT_uint64:
            return 8;
        // Enums, structures and strings end here among others; WriteValue refuses to write a type
        // of size 0.
        default:
            return 0;
    }
}

double as_double(const TVAL& v) {
    const float f = v.value.f;
    const double d = v.value.d;
    const int64_t i64 = v.value.i64;
    const int32_t i32 = v.value.i32;
    // Signed types of up to 32 bits are read through i32 so that negative values keep their sign;
    // the unsigned ones go through as_integer.
    switch (v.vType) {
        case VTT_float:
            return double(f);
        case VTT_double:
            return d;
        case VTT_int64:
            return double(i64);
        case VTT_char:
        case VTT_short:
        case VTT_int:
        case VTT_long:
        case VTT_enum:
            return double(i32);
        default:
            return double(cli::as_integer(v));
    }
}

int64_t as_signed(const TVAL& v) {
    const int32_t i32 = v.value.i32;
    switch (v.vType) {
        case VTT_float:
        case VTT_double:
            // The fraction is cut off toward zero: 2.9 becomes 2 and -2.9 becomes -2.
            return int64_t(as_double(v));
        case VTT_char:
        case VTT_short:
        case VTT_int:
        case VTT_long:
        case VTT_enum:
            return i32;
        default:
            return int64_t(cli::as_integer(v));
    }
}

// value converted to type, as a TVAL and as the type's bytes in memory.
TVAL converted(const TVAL& value, uint32_t type) {
    TVAL out;
    // Only one member of the union is set below, so the rest must be zero rather than stack
    // contents.
    std::memset(&out, 0, sizeof out);
    out.vType = type;
    if (type == VTT_float) {
        out.value.f = float(as_double(value));
    } else if (type == VTT_double) {
        out.value.d = as_double(value);
    } else if (type == VTT_int64 || type == VTT_uint64) {
        // Both 64-bit types share this branch, since the signed and unsigned forms have the same
        // bits.
        out.value.i64 = as_signed(value);
    } else {
        // Types narrower than 32 bits are not cut here. 300 for an unsigned char stays 0x12C in
        // u32, and WriteValue then copies only as many bytes as the type has.
        out.value.u32 = uint32_t(as_signed(value));
    }
    return out;
}

std::optional<uint64_t> plain_number(const std::string& s) {
    // strtoull would take "-1" and wrap it, so a leading minus makes the text no plain number and
    // leaves it to the IDE's evaluation in AddressOf.
    if (s.empty() || s[0] == '-') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    // Base 0 goes by the prefix: "0x20" is 32, "16" is 16 and "010" is octal, 8.
    const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
    if (errno != 0 || *end != 0) return std::nullopt;
    return v;
}

int64_t int_arg(const Json& a, const char* name, int64_t fallback) {
    auto it = a.find(name);
    // Null counts as missing. A value of another type, such as "4" or 4.5, is an error rather than
    // the fallback.
    if (it == a.end() || it->is_null()) return fallback;
    if (!it->is_number_integer()) throw RequestError(std::string("'") + name + "' must be a whole number");
    return it->get<int64_t>();
}

bool wants_hex(const Json& a) {
    auto f = a.find("format");
    return f != a.end() && f->is_object() && f->value("hex", false);
}

}  // namespace

std::string Adapter::Shown(const TVAL& v, bool hex) {
    // The hex wish touches integer types only; floats, strings and the like keep their usual form.
    if (hex && is_integer_type(v.vType)) return cli::hex_address(cli::as_integer(v));
    return cli::show_value(v).text;
}

Json Adapter::SourceOf(const std::string& ide_file) {
    std::filesystem::path p(ide_file);
    // The way back from IdePathOf: with the project in /p, "./src/main.c" becomes "/p/src/main.c".
    // Without a project directory the IDE's name goes out as it is.
    if (p.is_relative() && !project_dir_.empty()) p = (project_dir_ / p).lexically_normal();
    return {{"name", p.filename().string()}, {"path", p.string()}};
}

std::string Adapter::IdePathOf(const std::string& client_path) {
    // The IDE names a project's files relative to the project.
    if (project_dir_.empty()) return client_path;
    // Worked out on the text alone, so neither path has to exist and links are not followed.
    const std::filesystem::path rel =
        std::filesystem::path(client_path).lexically_normal().lexically_relative(project_dir_);
    // /p/src/main.c in project /p gives "src/main.c". /q/a.c gives "../q/a.c", which lies outside
    // the project and so keeps the client's full path. The result is empty when the two have no
    // common root, such as different drives.
    if (rel.empty() || *rel.begin() == "..") return client_path;
    return rel.generic_string();
}

uint64_t Adapter::AddressOf(const std::string& reference) {
    // Numbers, among them the hex addresses this adapter hands out as references, need no call to
    // the IDE; other text is evaluated as an expression.
    if (auto n = plain_number(reference)) return *n;
    return cli::as_integer(evaluate(ide_, reference));
}

void Adapter::OnThreads(const Request& r) {
    Reply(r, {{"threads", Json::array({{{"id", kThreadId}, {"name", "target"}}})}});
}

void Adapter::OnStackTrace(const Request& r) {
    // The whole stack is fetched for each request. startFrame and levels only cut the answer, and
    // totalFrames tells the client how much there is.
    const std::vector<Frame> frames = call_stack(ide_);
    const int64_t start = std::max<int64_t>(0, int_arg(r.arguments, "startFrame", 0));
    const int64_t levels = int_arg(r.arguments, "levels", 0);
    Json out = Json::array();
    // Levels of 0 or none means all the rest. With 10 frames, startFrame 2 and levels 3 give
    // indexes 2 to 4.
    for (int64_t i = start; i < int64_t(frames.size()) && (levels <= 0 || i < start + levels); ++i) {
        const Frame& f = frames[size_t(i)];
        const cli::SourcePlace p = cli::place_at(ide_.Handle(), f.address);
        // The id comes from the place in the whole stack, so a frame has the same id whichever
        // part was asked for. A frame without a source line gets line and column 0.
        Json frame = {{"id", i + 1},
                      {"name", p.function.empty() ? cli::hex_address(f.address) : p.function},
                      {"line", p.line ? ClientLine(p.line) : 0},
                      {"column", p.line ? (columns_from_1_ ? 1 : 0) : 0},
                      {"instructionPointerReference", cli::hex_address(f.address)}};
        if (p.line && !p.file.empty()) frame["source"] = SourceOf(p.file);
        out.push_back(std::move(frame));
    }
    Reply(r, {{"stackFrames", std::move(out)}, {"totalFrames", frames.size()}});
}

void Adapter::OnScopes(const Request& r) {
    // The references are constants and the frame asked about is not looked at: every frame shows
    // the same registers.
    Reply(r, {{"scopes", Json::array({
                             {{"name", "Registers"},
                              {"presentationHint", "registers"},
                              {"variablesReference", kCoreRegisters},
                              {"expensive", false}},
                             {{"name", "Virtual Registers"},
                              {"presentationHint", "registers"},
                              {"variablesReference", kVirtualRegisters},
                              {"expensive", false}},
                         })}});
}

void Adapter::OnVariables(const Request& r) {
    const int64_t ref = int_arg(r.arguments, "variablesReference", 0);
    const bool hex = wants_hex(r.arguments);
    Json out = Json::array();
    if (ref == kCoreRegisters) {
        // The core's registers as the IDE's expressions name them; names a
        // core does not have are left out.
        for (const std::string& name : cli::core_register_names()) {
            try {
                const TVAL v = evaluate(ide_, name);
                // Core registers are shown in hex whatever format the client asked for; only the
                // virtual ones follow it.
                out.push_back({{"name", name},
                               {"value", cli::hex_address(cli::as_integer(v))},
                               {"type", cli::value_type_name(v.vType)},
                               {"evaluateName", name},
                               {"variablesReference", 0}});
            } catch (const IdeError& e) {
                // Only the two statuses for an unknown name are passed over. Any other ends the
                // request, so a failing link does not look like a core with few registers.
                if (e.status != DR_STATUS_NOT_FOUND && e.status != DR_STATUS_PARSE_ERROR) throw;
            }
        }
    } else if (ref == kVirtualRegisters) {
        for (const cli::VirtualRegister& reg : virtual_registers(ide_))
            out.push_back({{"name", reg.name},
                           {"value", Shown(reg.value, hex)},
                           {"type", cli::value_type_name(reg.value.vType)},
                           {"evaluateName", reg.name},
                           {"variablesReference", 0}});
    } else {
        // A request without a reference ends here too, as its fallback of 0 is neither scope.
        throw RequestError("no variables with reference " + std::to_string(ref));
    }
    Reply(r, {{"variables", std::move(out)}});
}

void Adapter::OnEvaluate(const Request& r) {
    const std::string expression = r.arguments.at("expression").get<std::string>();
    const TVAL v = evaluate(ide_, expression);
    Json body = {{"result", Shown(v, wants_hex(r.arguments))},
                 {"type", cli::value_type_name(v.vType)},
                 {"variablesReference", 0}};
    // Only a pointer gets a memory reference, and it is the address pointed to, not the pointer's
    // own.
    if (v.vType == VTT_ptr) body["memoryReference"] = cli::hex_address(cli::as_integer(v));
    Reply(r, std::move(body));
}

TVAL Adapter::WriteValue(const std::string& target, const std::string& value_text) {
    // The new value is itself an expression, so "count + 1" works. It is evaluated before anything
    // is written, and a bad one changes nothing.
    const TVAL value = evaluate(ide_, value_text);
    for (const cli::VirtualRegister& reg : virtual_registers(ide_)) {
        // Virtual registers are tried first, so one of them wins over a program variable of the
        // same name, whatever the case of the letters.
        if (!same_name(reg.name, target)) continue;
        VSET v;
        std::memset(&v, 0, sizeof v);
        v.val = converted(value, reg.value.vType);
        v.str.nLen = int32_t(reg.name.size());
        // At most one byte less than the buffer is copied. As the structure was zeroed, the name
        // is terminated even when it is cut.
        std::memcpy(v.str.szStr, reg.name.c_str(), std::min(reg.name.size() + 1, sizeof v.str.szStr - 1));
        ide_.Check(RAKO_DBG_VTR_SET(ide_.Handle(), &v, uint32_t(sizeof v)), "setting " + reg.name);
        // The register is read back so that the client sees what it now holds, which may differ
        // from the text typed after conversion.
        VSET back;
        std::memset(&back, 0, sizeof back);
        back.str = v.str;
        ide_.Check(RAKO_DBG_VTR_GET(ide_.Handle(), &back, uint32_t(sizeof back)), "reading " + reg.name);
        return back.val;
    }
    // Core registers can be evaluated like variables, so they are caught here by name, before the
    // code below looks for their address in memory.
    for (const std::string& core : cli::core_register_names())
        if (same_name(core, target)) throw RequestError("the IDE cannot write the core registers");
    // Evaluated for its type alone: that decides the size and the conversion of the new value.
    const TVAL now = evaluate(ide_, target);
    const size_t size = size_of(now.vType);
    if (size == 0)
        throw RequestError("'" + target + "' has a type (" + cli::value_type_name(now.vType) +
                           ") whose size is not known");
    const uint64_t address = cli::as_integer(evaluate(ide_, "&" + target));
    const TVAL next = converted(value, now.vType);
    // The bytes are taken from the start of the union, so this relies on the low byte coming
    // first. 300 for an unsigned char is 2C 01 00 00, of which one byte, 0x2C or 44, is written.
    const auto* p = reinterpret_cast<const unsigned char*>(&next.value);
    const WriteOutcome w = write_memory(ide_, address, std::vector<unsigned char>(p, p + size));
    if (w.failed_at) throw RequestError("memory at " + cli::hex_address(*w.failed_at) + " cannot be written");
    // Evaluated again rather than returning next, so the answer is the value after the write.
    return evaluate(ide_, target);
}

void Adapter::OnSetVariable(const Request& r) {
    const int64_t ref = int_arg(r.arguments, "variablesReference", 0);
    const std::string name = r.arguments.at("name").get<std::string>();
    if (ref == kCoreRegisters) throw RequestError("the IDE cannot write the core registers");
    if (ref != kVirtualRegisters) throw RequestError("no variables with reference " + std::to_string(ref));
    // Takes the same path as OnSetExpression, which is why the reference is checked first:
    // WriteValue sees only the name.
    const TVAL v = WriteValue(name, r.arguments.at("value").get<std::string>());
    Reply(r, {{"value", Shown(v, wants_hex(r.arguments))}, {"type", cli::value_type_name(v.vType)}});
}

void Adapter::OnSetExpression(const Request& r) {
    const TVAL v =
        WriteValue(r.arguments.at("expression").get<std::string>(), r.arguments.at("value").get<std::string>());
    Reply(r, {{"value", Shown(v, wants_hex(r.arguments))}, {"type", cli::value_type_name(v.vType)}});
}

void Adapter::OnReadMemory(const Request& r) {
    const uint64_t base = AddressOf(r.arguments.at("memoryReference").get<std::string>());
    // A negative offset wraps in the unsigned sum and lands below the base, as intended.
    const uint64_t address = base + uint64_t(int_arg(r.arguments, "offset", 0));
    const int64_t count = int_arg(r.arguments, "count", 0);
    if (count < 0) throw RequestError("'count' must not be negative");
    // The limit is applied before the read, and the count of unreadable bytes below is taken from
    // the limited size, so a cut request does not report its tail as unreadable.
    const size_t wanted = std::min<size_t>(size_t(count), kMaxMemoryRead);
    const std::vector<unsigned char> bytes = read_memory(ide_, address, wanted);
    Json body = {{"address", cli::hex_address(address)}, {"data", base64_encode(bytes.data(), bytes.size())}};
    // Fewer bytes than wanted means the rest could not be read: 100 of 256 reports 156.
    if (bytes.size() < wanted) body["unreadableBytes"] = wanted - bytes.size();
    Reply(r, std::move(body));
}

void Adapter::OnWriteMemory(const Request& r) {
    const uint64_t base = AddressOf(r.arguments.at("memoryReference").get<std::string>());
    const uint64_t address = base + uint64_t(int_arg(r.arguments, "offset", 0));
    const auto bytes = base64_decode(r.arguments.at("data").get<std::string>());
    if (!bytes) throw RequestError("'data' is not base64");
    const WriteOutcome w = write_memory(ide_, address, *bytes);
    // If 10 of 16 bytes were written, a client that allows partial writes gets a success with 10.
    // Others get an error that names the 10, because those bytes stay changed. With nothing
    // written it is an error either way.
    if (w.failed_at && (w.written == 0 || !r.arguments.value("allowPartial", false)))
        throw RequestError("memory at " + cli::hex_address(*w.failed_at) + " cannot be written" +
                           (w.written ? " (" + std::to_string(w.written) + " bytes before it were)" : ""));
    // Writing starts at the first byte of the data, so the offset is 0 for partial writes too.
    Reply(r, {{"offset", 0}, {"bytesWritten", w.written}});
}

}  // namespace rako::dap
