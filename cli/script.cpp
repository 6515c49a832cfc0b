/*
 * Reads a script line by line, splits and parses each line into an Invocation, and labels each
 * step with its origin, such as "script:3: read", so that a later failure can name it.
 */
#include "script.h"

namespace rako::cli {

std::vector<Step> read_script(std::istream& in, const std::string& name) {
    std::vector<Step> steps;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string where = name + ":" + std::to_string(number);
        try {
            std::vector<std::string> words = split_words(line);
            if (words.empty() || words.front().front() == '#') continue;
            Invocation inv = parse_script_line(words);
            steps.push_back({std::move(inv), where + ": " + words.front(), number});
        } catch (const UsageError& e) {
            throw UsageError(where + ": " + e.what());
        }
    }
    // getline stops alike at the end of input and on a read error; without this a partly read
    // script would run.
    if (in.bad()) throw UsageError("cannot read " + name);
    return steps;
}

}  // namespace rako::cli
