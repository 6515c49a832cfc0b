/*
 * Turns words into an Invocation: command, project, operands and options, with wrong input
 * reported as UsageError. The command line first yields rako's own options, then the command's
 * name; parse_rest sorts the remaining words, and finish splits off the project and checks the
 * operand counts. A script line's words go through the same two steps, but with no place for
 * global options. Values are checked while parsing, so the accessors of Invocation convert the
 * stored text again without checking it.
 */
#include "arguments.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace rako::cli {

namespace fs = std::filesystem;

namespace {

const OptionDef* find_option(const std::vector<OptionDef>& options, const std::string& name) {
    for (const OptionDef& o : options)
        if (name == o.name) return &o;
    return nullptr;
}

// Base 0 lets the text choose its radix: 10 is ten, 0x10 is sixteen and 010 is eight. The whole
// text has to be a number, so 12x fails, and out keeps its old value on failure.
bool parse_number(const std::string& s, long& out) {
    if (s.empty()) return false;
    // strtol sets errno on overflow but does not clear it, so a stale value would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 0);
    if (errno != 0 || *end != 0) return false;
    out = v;
    return true;
}

void check_value(const std::string& command, const OptionDef& o, const std::string& value) {
    if (o.kind == OptionKind::Seconds) {
        char* end = nullptr;
        double v = std::strtod(value.c_str(), &end);
        // NaN compares false with both limits, so the range tests alone would let it through;
        // isfinite stops it.
        if (value.empty() || *end != 0 || !std::isfinite(v) || v <= 0 || v > 86400)
            throw UsageError(command + ": " + o.name + " takes seconds (above 0, at most 86400), not '" + value + "'");
    } else if (o.kind == OptionKind::Count) {
        long v = 0;
        if (!parse_number(value, v) || v < 1 || v > 1000000)
            throw UsageError(command + ": " + o.name + " takes a count from 1, not '" + value + "'");
    }
}

bool ends_with_dr2(const std::string& s) {
    if (s.size() < 4) return false;
    std::string tail = s.substr(s.size() - 4);
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".dr2";
}

// A first operand is taken for a PROJECT when it is one, or when it reads
// as a path to one (a .dr2 name, or a path below a folder that exists), so
// that a mistyped project fails here and not, after the IDE has started,
// as an expression. A C expression such as blinks/2 names no folder.
bool looks_like_project(const std::string& s) {
    std::error_code ec;
    if (ends_with_dr2(s) || fs::is_directory(s, ec)) return true;
    if (fs::path(s).is_absolute()) return true;
    // Just the first folder is tested: for a/b/c it is a that must exist, so a mistake further
    // down still reaches resolve_project and its message.
    const size_t slash = s.find_first_of("/\\");
    return slash != std::string::npos && slash > 0 && fs::is_directory(s.substr(0, slash), ec);
}

// The .dr2 a PROJECT operand names: the file itself, or the one project
// file in a folder. The IDE may run in another folder: the path is absolute.
std::string resolve_project(const std::string& operand) {
    std::error_code ec;
    fs::path p = fs::absolute(operand, ec).lexically_normal();
    if (ec) throw UsageError("cannot use the project path '" + operand + "'");
    if (fs::is_directory(p, ec)) {
        std::vector<fs::path> found;
        // A folder that cannot be opened yields no entries through ec and so counts as holding no
        // project.
        for (const auto& e : fs::directory_iterator(p, ec))
            if (e.is_regular_file() && ends_with_dr2(e.path().filename().string())) found.push_back(e.path());
        if (found.size() != 1)
            throw UsageError(found.empty() ? "there is no .dr2 project in '" + operand + "'"
                                           : "there are several .dr2 projects in '" + operand + "': name one");
        return found.front().string();
    }
    if (!fs::is_regular_file(p, ec)) throw UsageError("there is no project file '" + operand + "'");
    if (!ends_with_dr2(p.string()))
        throw UsageError("'" + operand + "' is not a PROJECT (a .dr2 file or a folder holding one)");
    return p.string();
}

// Returns false when name is not a global option.
bool take_global(const std::string& name, const std::optional<std::string>& value, GlobalOptions& g) {
    // Reading the value through need makes a missing one an error; the --port message may use
    // *value because need has run by then.
    auto need = [&]() -> const std::string& {
        if (!value) throw UsageError(name + " needs a value");
        return *value;
    };
    if (name == "--ide") {
        g.ide = need();
        if (g.ide->empty()) throw UsageError("--ide needs a program path");
    } else if (name == "--port") {
        long port = 0;
        if (!parse_number(need(), port) || port < 1 || port > 65535)
            throw UsageError("--port takes a TCP port from 1 to 65535, not '" + *value + "'");
        g.port = int(port);
    } else if (name == "--mode") {
        const std::string& m = need();
        if (m == "normal" || m == "0")
            g.mode = RAKO_MODE_NORMAL;
        else if (m == "labview" || m == "1")
            g.mode = RAKO_MODE_LABVIEW;
        else
            throw UsageError("--mode is normal or labview, not '" + m + "'");
    } else if (name == "--log") {
        g.log_file = need();
    } else if (name == "--trace") {
        g.trace = true;
    } else if (name == "--raw") {
        g.raw = true;
    } else if (name == "--json") {
        g.json = true;
    } else if (name == "-q" || name == "--quiet") {
        g.quiet = true;
    } else if (name == "-v" || name == "--verbose") {
        g.verbose = true;
    } else if (name == "--launch-timeout") {
        char* end = nullptr;
        const std::string& t = need();
        const double v = std::strtod(t.c_str(), &end);
        if (t.empty() || *end != 0 || !std::isfinite(v) || v <= 0 || v > 86400)
            throw UsageError("--launch-timeout takes seconds (above 0, at most 86400), not '" + t + "'");
        g.launch_timeout = v;
    } else {
        return false;
    }
    return true;
}

const GlobalOptionName* find_global(const std::string& name) {
    for (const GlobalOptionName& g : global_option_names())
        if (name == g.name) return &g;
    return nullptr;
}

bool global_takes_value(const std::string& name) {
    const GlobalOptionName* g = find_global(name);
    return g && g->takes_value;
}

bool is_global_flag(const std::string& name) {
    const GlobalOptionName* g = find_global(name);
    return g && !g->takes_value;
}

// A negative number ("-1") is an operand: no option starts with a digit.
bool is_option(const std::string& w) {
    // A lone - is an operand too, while -- passes as an option and is dealt with by parse_rest.
    return w.size() > 1 && w[0] == '-' && !std::isdigit(static_cast<unsigned char>(w[1]));
}

// The words after the command's name.
void parse_rest(Invocation& inv, const std::vector<std::string>& words, size_t i, GlobalOptions* global, bool* help) {
    const CommandDef& command = *inv.command;
    const std::string cmd = command.name;
    bool operands_only = false;
    for (; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (operands_only || !is_option(w)) {
            inv.operands.push_back(w);
            continue;
        }
        // Words after this one are operands even with a leading dash; a second -- is then an
        // operand as well.
        if (w == "--") {
            operands_only = true;
            continue;
        }
        // Script lines pass no help pointer, so --help there falls through to the unknown-option
        // error.
        if ((w == "-h" || w == "--help") && help) {
            *help = true;
            continue;
        }
        std::string name = w;
        std::optional<std::string> value;
        // The split is at the first =, so --name=a=b has the value a=b, and --name= has an empty
        // value, which differs from none.
        if (size_t eq = w.find('='); eq != std::string::npos) {
            name = w.substr(0, eq);
            value = w.substr(eq + 1);
        }
        // The command's own options are tried first and win over a global option of the same name.
        if (const OptionDef* o = find_option(command.options, name)) {
            if (o->kind == OptionKind::Flag) {
                if (value) throw UsageError(cmd + ": " + name + " takes no value");
                // Creates the key with an empty list: Flag tests for the key alone, and Text finds
                // no value in it.
                inv.options[name];
                continue;
            }
            if (!value) {
                if (i + 1 >= words.size()) throw UsageError(cmd + ": " + name + " needs a value");
                // The next word is taken even when it starts with a dash, so -1 after a Count
                // option is refused by check_value for its range and not as a missing value.
                value = words[++i];
            }
            check_value(cmd, *o, *value);
            // Repeats are kept in order: All returns the lot, Text and the numeric accessors the
            // last.
            inv.options[name].push_back(*value);
            continue;
        }
        if (global) {
            if (!value && global_takes_value(name) && i + 1 < words.size()) value = words[++i];
            if (take_global(name, value, *global)) continue;
        } else if (global_takes_value(name) || is_global_flag(name)) {
            throw UsageError(name + " goes on rako's command line, not in a script");
        }
        throw UsageError(cmd + ": unknown option " + name);
    }
}

// Works in a fixed order: the project leaves the operands first, so the counts below cover the
// rest, and the command's own check sees the finished invocation.
void finish(Invocation& inv) {
    const CommandDef& command = *inv.command;
    const std::string cmd = command.name;
    if (command.project != ProjectOperand::None && !inv.operands.empty() && looks_like_project(inv.operands.front())) {
        inv.project = resolve_project(inv.operands.front());
        inv.operands.erase(inv.operands.begin());
    }
    // Where nothing but a PROJECT may stand, whatever stands there is meant
    // as one: resolving it says what is wrong with it.
    const bool only_a_project_fits = command.project == ProjectOperand::Required ||
                                     (command.project == ProjectOperand::Optional && command.max_operands == 0);
    // Called for its exception, not its result: a first operand that did not look like a project
    // is neither a folder nor a .dr2 name, so resolve_project throws the fitting message.
    if (inv.project.empty() && only_a_project_fits && !inv.operands.empty()) resolve_project(inv.operands.front());
    if (command.project == ProjectOperand::Required && inv.project.empty())
        throw UsageError(cmd + ": needs a PROJECT (a .dr2 file or a folder holding one)");
    const int n = int(inv.operands.size());
    // With a minimum of 1 and a maximum of 2, three operands left after the project fail and the
    // message quotes the third; a maximum of -1 lifts the upper limit.
    if (n < command.min_operands || (command.max_operands >= 0 && n > command.max_operands))
        throw UsageError(cmd + ": expected " + std::string(*command.operands ? command.operands : "no operands") +
                         (n > 0 ? ", got '" + inv.operands.back() + "'" : ""));
    if (command.check) command.check(inv);
}

}  // namespace

// Has to agree with take_global: the parsers ask this list whether a name takes the following
// word. Were --port missing here, --port 5000 would lose its value and fail as needing one. --help
// and --version are absent because parsing handles them apart.
const std::vector<GlobalOptionName>& global_option_names() {
    static const std::vector<GlobalOptionName> kNames = {
        {"--ide", true},    {"--port", true},    {"--mode", true},  {"--log", true}, {"--launch-timeout", true},
        {"--trace", false}, {"--raw", false},    {"--json", false}, {"-q", false},   {"--quiet", false},
        {"-v", false},      {"--verbose", false}};
    return kNames;
}

std::optional<std::string> Invocation::Text(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end() || it->second.empty()) return std::nullopt;
    return it->second.back();
}

double Invocation::Seconds(const std::string& name, double fallback) const {
    auto t = Text(name);
    return t ? std::strtod(t->c_str(), nullptr) : fallback;
}

long Invocation::Count(const std::string& name, long fallback) const {
    auto t = Text(name);
    return t ? std::strtol(t->c_str(), nullptr, 0) : fallback;
}

std::vector<std::string> Invocation::All(const std::string& name) const {
    auto it = options.find(name);
    return it == options.end() ? std::vector<std::string>{} : it->second;
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine cl;
    size_t i = 0;
    for (; i < args.size() && is_option(args[i]); ++i) {
        const std::string& w = args[i];
        if (w == "-h" || w == "--help") {
            cl.help = true;
            continue;
        }
        if (w == "--version") {
            cl.version = true;
            continue;
        }
        std::string name = w;
        std::optional<std::string> value;
        if (size_t eq = w.find('='); eq != std::string::npos) {
            name = w.substr(0, eq);
            value = w.substr(eq + 1);
        } else if (global_takes_value(name) && i + 1 < args.size()) {
            value = args[++i];
        }
        if (!take_global(name, value, cl.global)) throw UsageError("unknown option " + name);
    }
    if (i == args.size()) {
        // Options alone are an error unless one asked for help or the version; then the invocation
        // stays unset.
        if (!cl.help && !cl.version) throw UsageError("no command given");
        return cl;
    }
    Invocation inv;
    inv.command = find_command(args[i]);
    if (!inv.command) throw UsageError("unknown command '" + args[i] + "'");
    parse_rest(inv, args, i + 1, &cl.global, &cl.help);
    // Help for a command must work without its project or operands, so their checks are skipped.
    if (!cl.help) finish(inv);
    cl.invocation = std::move(inv);
    // Stands after parse_rest because --raw and --log may also follow the command. --raw with no
    // log file turns on the trace; with one, trace stays as it was.
    if (cl.global.raw && cl.global.log_file.empty()) cl.global.trace = true;
    return cl;
}

Invocation parse_script_line(const std::vector<std::string>& words) {
    Invocation inv;
    // at(0) throws std::out_of_range on an empty list, so a blank line has to be skipped by the
    // caller.
    inv.command = find_command(words.at(0));
    if (!inv.command) throw UsageError("unknown command '" + words[0] + "'");
    if (std::string(inv.command->name) == "script") throw UsageError("a script cannot run another script");
    parse_rest(inv, words, 1, nullptr, nullptr);
    finish(inv);
    return inv;
}

// Quotes may open in the middle of a word: a"b c"d gives the single word ab cd.
std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word being empty, so that '' gives an empty word instead of nothing.
    bool in_word = false;
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else if (c == '\\' && quote == '"' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
                word += line[++i];
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            in_word = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quote) throw UsageError(std::string("unclosed ") + quote + " quote");
    if (in_word) words.push_back(word);
    return words;
}

}  // namespace rako::cli
