/*
 * Builds the completion script as one string: the command tables supply the word lists and the
 * option cases, and fixed bash text around them does the matching.
 */
#include "completion.h"

#include "arguments.h"
#include "command_table.h"

namespace rako::cli {

std::string bash_completion() {
    std::string commands, globals, cases;
    for (const CommandDef* c : all_commands()) {
        commands += std::string(commands.empty() ? "" : " ") + c->name;
        std::string options;
        for (const OptionDef& o : c->options) options += std::string(options.empty() ? "" : " ") + o.name;
        // One case arm per command; a command without options still gets one, with an empty list.
        cases += std::string("        ") + c->name + ") options=\"" + options + "\" ;;\n";
    }
    for (const GlobalOptionName& g : global_option_names()) globals += std::string(globals.empty() ? "" : " ") + g.name;
    // In the script, the word before the cursor is looked at first, as it may want a file, a mode
    // or nothing offered. Then the first earlier word that is a command picks its options; the
    // spaces around both sides make it match whole names. The $prev lines are fixed text, so a new
    // option that takes a value needs its entry added here by hand.
    return "# bash completion for rako, written by `rako completion bash`.\n"
           "_rako() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    local commands=\"" +
           commands +
           "\"\n"
           "    local globals=\"" +
           globals +
           " --help --version\"\n"
           "    case $prev in\n"
           "        --ide|--log) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
           "        --mode) COMPREPLY=($(compgen -W \"normal labview\" -- \"$cur\")); return ;;\n"
           "        --port|--launch-timeout|--timeout|--count|--target|--break) return ;;\n"
           "    esac\n"
           "    local command=\"\" word\n"
           "    for word in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
           "        case \" $commands \" in *\" $word \"*) command=$word; break ;; esac\n"
           "    done\n"
           "    if [[ -z $command ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$commands $globals\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    local options=\"\"\n"
           "    case $command in\n" +
           cases +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$options $globals --help\" -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -o filenames -F _rako rako\n";
}

}  // namespace rako::cli
