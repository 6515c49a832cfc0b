// Version, window, user-interface lock, exit and the end of a complex command.
#include <array>
#include <optional>

#include "RAKO.h"
#include "sim/ide.h"
#include "sim/log.h"
#include "sim/session/command.h"

namespace rako::sim {

namespace {

using Placement = WindowState::Placement;

// What each window command changes; an empty field stays as it is.
struct WindowChange {
    uint32_t code;
    // An empty optional means "leave alone", which false could not express: GEN_HIDE carries false
    // and does change the visibility.
    std::optional<bool> visible;
    std::optional<Placement> placement;
};

// Hiding keeps the placement and minimising keeps the visibility. A window that is maximised,
// hidden and then shown comes back maximised.
constexpr WindowChange kWindowChanges[] = {
    {GEN_HIDE, false, std::nullopt},
    {GEN_SHOW, true, std::nullopt},
    {GEN_RESTORE, true, Placement::Normal},
    {GEN_MINIMIZE, std::nullopt, Placement::Minimised},
    {GEN_MAXIMIZE, true, Placement::Maximised},
};

Answer version(Ide&, const Request&) { return Answer::Ok(ByteWriter().U32(RAKO_PROTOCOL_VERSION).Take()); }

Answer ext_version(Ide&, const Request&) {
    std::string text = "Dralo IDE simulator, DRWIRE 2.07";
    return Answer::Ok(sstr_bytes(text));
}

Answer window(Ide& ide, const Request& r) {
    for (const auto& c : kWindowChanges) {
        if (c.code != r.code) continue;
        // Tests whether the field is filled, not its value; the dereference then supplies the
        // value, which may be false.
        if (c.visible) ide.window.visible = *c.visible;
        if (c.placement) ide.window.placement = *c.placement;
    }
    log_line(LogLevel::Info, std::string("window ") + (ide.window.visible ? "visible" : "hidden") + ", placement " +
                                 std::to_string(int(ide.window.placement)));
    return Answer::Ok();
}

// One body gives two handlers. The choice is a template argument because a handler receives only
// the Ide and the request, with no place for a flag of its own.
template <bool Locked>
Answer lock(Ide& ide, const Request&) {
    ide.window.ui_locked = Locked;
    log_line(LogLevel::Info, Locked ? "user interface locked" : "user interface unlocked");
    return Answer::Ok();
}

Answer exit_ide(Ide& ide, const Request&) {
    // Only raises a flag; the handler returns normally, so the command still gets its Answer.
    ide.exit_requested = true;
    return Answer::Ok();
}

Answer nothing(Ide&, const Request&) { return Answer::Ok(); }

// These entries ask for kNothing, so they depend on neither a project nor a debug session, and the
// handlers must not touch either.
constexpr std::array kCommands{
    CommandEntry{NULL_CMD, 0, kNothing, nothing},
    CommandEntry{GEN_GET_VERSION, 0, kNothing, version},
    CommandEntry{GEN_GET_EXTVERSION, 0, kNothing, ext_version},
    CommandEntry{GEN_UI_UNLOCK, 0, kNothing, lock<false>},
    CommandEntry{GEN_UI_LOCK, 0, kNothing, lock<true>},
    CommandEntry{GEN_HIDE, 0, kNothing, window},
    CommandEntry{GEN_SHOW, 0, kNothing, window},
    CommandEntry{GEN_RESTORE, 0, kNothing, window},
    CommandEntry{GEN_MINIMIZE, 0, kNothing, window},
    CommandEntry{GEN_MAXIMIZE, 0, kNothing, window},
    CommandEntry{GEN_EXIT, 0, kNothing, exit_ide},
    CommandEntry{GEN_CPLX_COMPLETE, 0, kNothing, nothing},
};

}  // namespace

std::span<const CommandEntry> general_commands() { return kCommands; }

}  // namespace rako::sim
