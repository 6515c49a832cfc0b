// Breakpoints of every kind the client sets, placed in the IDE, and the
// IDE's own changes handed on as breakpoint events.
#include "adapter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "target_access.h"

#include "../target_values.h"

namespace rako::dap {

namespace {

// A hit condition the IDE can count: a whole number of passes.
std::optional<uint32_t> hit_count(const Json& bp) {
    // No condition at all means 1. An empty optional is returned only for text that is there but
    // is no usable count, so the caller can tell "none given" from "cannot be done".
    auto it = bp.find("hitCondition");
    if (it == bp.end() || !it->is_string() || it->get<std::string>().empty()) return 1;
    const std::string s = it->get<std::string>();
    // strtoul reports overflow through errno and never clears it, so an old error would otherwise
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long n = std::strtoul(s.c_str(), &end, 10);
    // "5" gives 5. "5x" stops at the x and ">5" at its first character, so both are refused, as is
    // 0. strtoul takes "-1" and wraps it to a huge unsigned value, hence the test for the sign.
    if (errno != 0 || *end != 0 || n == 0 || n > 0xFFFFFFFFul || s[0] == '-') return std::nullopt;
    return uint32_t(n);
}

// A missing field and one of another type both read as empty, so callers test for empty alone.
std::string string_field(const Json& j, const char* name) {
    auto it = j.find(name);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Anything but the two names below, a missing accessType included, becomes a write watch.
uint32_t access_type(const std::string& t) {
    if (t == "read") return BRKTYPE_READ;
    if (t == "readWrite") return BRKTYPE_READWRITE;
    return BRKTYPE_WRITE;
}

// dataId: the expression, with "#size" when the client gave a size.
std::pair<std::string, uint32_t> split_data_id(const std::string& id) {
    // The last '#' is the one that counts, so an expression may hold others. "buf#4" gives {"buf",
    // 4}; "buf#" and "buf#x" come back whole with size 0, which stands for no size given.
    const size_t hash = id.rfind('#');
    if (hash == std::string::npos || hash + 1 == id.size()) return {id, 0};
    char* end = nullptr;
    const unsigned long n = std::strtoul(id.c_str() + hash + 1, &end, 10);
    if (*end != 0 || n > 0xFFFFFFFFul) return {id, 0};
    return {id.substr(0, hash), uint32_t(n)};
}

}  // namespace

// The id is the IDE's tick. TakeBreakpointChange sends the same number in its events, which is how
// the client matches them to this answer.
Json Adapter::BreakpointJson(uint32_t tick, uint64_t address, bool verified) {
    Json bp = {{"id", tick}, {"verified", verified}, {"instructionReference", cli::hex_address(address)}};
    const cli::SourcePlace p = cli::place_at(ide_.Handle(), address);
    if (p.line) {
        bp["line"] = ClientLine(p.line);
        if (!p.file.empty()) bp["source"] = SourceOf(p.file);
    }
    if (!verified) bp["message"] = "disabled in the IDE";
    return bp;
}

// Each entry of wanted (one request's list) becomes one IDE breakpoint;
// the ones the kind (and source) had before are removed first.
Json Adapter::PlaceBreakpoints(BreakpointKind kind, const std::string& owner, const Json& wanted) {
    // Only the ticks of this kind and owner go, so a new list for one source leaves the other
    // sources alone. The book forgets a tick after the IDE's delete has returned; if that throws,
    // the entry stays.
    for (uint32_t t : breakpoints_.Ticks(kind, owner)) {
        delete_breakpoint(ide_, t);
        breakpoints_.Remove(t);
    }
    Json out = Json::array();
    if (!wanted.is_array()) throw RequestError("breakpoints must be a list");
    for (const Json& w : wanted) {
        if (!w.is_object()) throw RequestError("a breakpoint must be an object");
        // A refused breakpoint still takes its place in the answer. The client pairs answers with
        // its own list by position, so each pass of the loop must add exactly one entry or throw.
        auto refuse = [&](const std::string& why) { out.push_back({{"verified", false}, {"message", why}}); };
        if (!string_field(w, "condition").empty()) {
            refuse("the IDE's breakpoints have no conditions; use a hit count");
            continue;
        }
        const std::optional<uint32_t> count = hit_count(w);
        if (!count) {
            refuse("the hit condition must be a whole number of passes");
            continue;
        }
        BreakpointRequest req;
        req.count = *count;
        // The log message is handed over as the breakpoint's command; without one the command is
        // empty.
        req.command = string_field(w, "logMessage");
        switch (kind) {
            case BreakpointKind::Source:
                req.expression = IdePathOf(owner) + ":" + std::to_string(IdeLine(w.at("line").get<int64_t>()));
                break;
            case BreakpointKind::Function:
                req.expression = w.at("name").get<std::string>();
                break;
            case BreakpointKind::Instruction: {
                uint64_t at = AddressOf(w.at("instructionReference").get<std::string>());
                // The offset may be negative. The unsigned sum wraps to the right address: 0x1000
                // with offset -4 gives 0xFFC.
                if (auto off = w.find("offset"); off != w.end() && off->is_number_integer())
                    at += uint64_t(off->get<int64_t>());
                req.expression = cli::hex_address(at);
                break;
            }
            case BreakpointKind::Data: {
                // Undoes the joining in OnDataBreakpointInfo; the size is 0 when the id carried
                // none.
                auto [expression, size] = split_data_id(w.at("dataId").get<std::string>());
                req.expression = expression;
                req.access_size = size;
                req.type = access_type(string_field(w, "accessType"));
                break;
            }
            // None of the request handlers places this kind; the case keeps the switch complete.
            case BreakpointKind::Ide:
                break;
        }
        try {
            // The book and the answer take the address and enabled state the IDE reports back, not
            // what was asked for.
            const BreakpointInfo info = create_breakpoint(ide_, req);
            breakpoints_.Add(info.tick, {kind, owner, info.address, info.enabled});
            out.push_back(BreakpointJson(info.tick, info.address, info.enabled));
        } catch (const IdeError& e) {
            // The IDE's reason, for this breakpoint only.
            refuse(e.what());
        }
    }
    return out;
}

void Adapter::OnSetBreakpoints(const Request& r) {
    const Json& source = r.arguments.at("source");
    const std::string path = string_field(source, "path");
    if (path.empty()) throw RequestError("breakpoints need a source with a path");
    breakpoint_sources_.insert(path);
    // A request without a list counts as an empty one and so clears the source's breakpoints.
    const Json wanted = r.arguments.value("breakpoints", Json::array());
    Json placed = PlaceBreakpoints(BreakpointKind::Source, path, wanted);
    Reply(r, {{"breakpoints", std::move(placed)}});
}

void Adapter::OnSetFunctionBreakpoints(const Request& r) {
    // These breakpoints have no owner, so each request replaces all of the kind.
    Reply(r, {{"breakpoints", PlaceBreakpoints(BreakpointKind::Function, {}, r.arguments.at("breakpoints"))}});
}

void Adapter::OnSetInstructionBreakpoints(const Request& r) {
    Reply(r, {{"breakpoints", PlaceBreakpoints(BreakpointKind::Instruction, {}, r.arguments.at("breakpoints"))}});
}

void Adapter::OnSetExceptionBreakpoints(const Request& r) {
    // No filters are offered: a fault always stops the target.
    Reply(r, {{"breakpoints", Json::array()}});
}

void Adapter::OnDataBreakpointInfo(const Request& r) {
    const Json& a = r.arguments;
    const std::string name = a.at("name").get<std::string>();
    auto ref = a.find("variablesReference");
    // A nonzero reference means the name was picked inside a scope, and both scopes offered by
    // OnScopes hold registers. A null dataId tells the client that no watch is possible.
    if (ref != a.end() && ref->is_number_integer() && ref->get<int64_t>() != 0) {
        Reply(r, {{"dataId", nullptr}, {"description", "registers cannot be watched"}});
        return;
    }
    std::string id = name;
    if (a.value("asAddress", false)) {
        const uint64_t at = AddressOf(name);
        id = cli::hex_address(at);
        // With 4 bytes the id ends in "#4", the form split_data_id takes apart when the breakpoint
        // is set.
        if (auto b = a.find("bytes"); b != a.end() && b->is_number_unsigned())
            id += "#" + std::to_string(b->get<uint64_t>());
    } else {
        // Only what the IDE can evaluate can be watched.
        try {
            // The value is dropped; only whether the evaluation throws matters.
            evaluate(ide_, name);
        } catch (const IdeError& e) {
            Reply(r, {{"dataId", nullptr}, {"description", e.what()}});
            return;
        }
    }
    // The access types offered here are the names access_type understands, so the two must change
    // together.
    Reply(r, {{"dataId", id},
              {"description", name},
              {"accessTypes", Json::array({"read", "write", "readWrite"})},
              {"canPersist", false}});
}

void Adapter::OnSetDataBreakpoints(const Request& r) {
    Reply(r, {{"breakpoints", PlaceBreakpoints(BreakpointKind::Data, {}, r.arguments.at("breakpoints"))}});
}

void Adapter::TakeBreakpointChange(const IdeMessage& m) {
    // Everything before nExprLen must have arrived; a shorter message is dropped.
    if (m.DataLength() < DRWIRE_PREFIX_SIZE + offsetof(BKRSP, nExprLen)) return;
    BKRSP rsp;
    // The message may end before the structure does. Zeroing first leaves the fields that did not
    // come as 0, and the copy is bounded by the smaller of the two sizes.
    std::memset(&rsp, 0, sizeof rsp);
    std::memcpy(&rsp, m.Data() + DRWIRE_PREFIX_SIZE, std::min(sizeof rsp, m.DataLength() - DRWIRE_PREFIX_SIZE));
    const BreakpointInfo info = breakpoint_of(rsp);
    const auto change = breakpoints_.TakeNotification(m.Status(), info.tick, info.address, info.enabled);
    // The book is brought up to date even when the target is lost; only the event is held back.
    if (!change || lost_) return;
    // A removed breakpoint needs no more than its id, so its place is not looked up.
    Json bp = change->reason == "removed" ? Json{{"id", change->tick}, {"verified", false}}
                                          : BreakpointJson(change->tick, change->address, change->enabled);
    SendEvent("breakpoint", {{"reason", change->reason}, {"breakpoint", std::move(bp)}});
}

}  // namespace rako::dap
