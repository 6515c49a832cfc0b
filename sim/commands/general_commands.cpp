// Version, window, user-interface lock, exit and the end of a complex command.
#include <array>

#include "RAKO.h"
#include "ide.h"
#include "log.h"
#include "session/command.h"

namespace rako::sim {

namespace {

using Show = WindowState::Show;

Answer version(Ide&, const Request&) { return Answer::ok(ByteWriter().u32(RAKO_PROTOCOL_VERSION).take()); }

// The payload is a length word, here 32, followed by the text; the length does not count a
// terminator.
Answer ext_version(Ide&, const Request&) {
    std::string text = "Dralo IDE simulator, DRWIRE 2.07";
    return Answer::ok(ByteWriter().u32(uint32_t(text.size())).cstr(text).take());
}

// The state is a template argument so that each instance has the plain handler signature the table
// stores.
template <Show S>
Answer show(Ide& ide, const Request&) {
    ide.window.show = S;
    log_line(LogLevel::Info, "window state now " + std::to_string(int(S)));
    return Answer::ok();
}

template <bool Locked>
Answer lock(Ide& ide, const Request&) {
    ide.window.ui_locked = Locked;
    log_line(LogLevel::Info, Locked ? "user interface locked" : "user interface unlocked");
    return Answer::ok();
}

// Only raises a flag: serve_client looks at it after dispatch has returned, so the response is
// sent before the stream is closed.
Answer exit_ide(Ide& ide, const Request&) {
    ide.exit_requested = true;
    return Answer::ok();
}

Answer nothing(Ide&, const Request&) { return Answer::ok(); }

// A minimum length of 0 means no request here is refused as too short. GEN_SHOW and GEN_RESTORE
// both lead to the normal state, while NULL_CMD and GEN_CPLX_COMPLETE change nothing and just get
// a success response.
constexpr std::array kCommands{
    CommandEntry{NULL_CMD, 0, kNothing, nothing},
    CommandEntry{GEN_GET_VERSION, 0, kNothing, version},
    CommandEntry{GEN_GET_EXTVERSION, 0, kNothing, ext_version},
    CommandEntry{GEN_UI_UNLOCK, 0, kNothing, lock<false>},
    CommandEntry{GEN_UI_LOCK, 0, kNothing, lock<true>},
    CommandEntry{GEN_HIDE, 0, kNothing, show<Show::Hidden>},
    CommandEntry{GEN_SHOW, 0, kNothing, show<Show::Normal>},
    CommandEntry{GEN_RESTORE, 0, kNothing, show<Show::Normal>},
    CommandEntry{GEN_MINIMIZE, 0, kNothing, show<Show::Minimised>},
    CommandEntry{GEN_MAXIMIZE, 0, kNothing, show<Show::Maximised>},
    CommandEntry{GEN_EXIT, 0, kNothing, exit_ide},
    CommandEntry{GEN_CPLX_COMPLETE, 0, kNothing, nothing},
};

}  // namespace

std::span<const CommandEntry> general_commands() { return kCommands; }

}  // namespace rako::sim
