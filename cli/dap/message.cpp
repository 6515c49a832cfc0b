/*
 * Checks a client's message and builds the responses and events that go back. parse_message
 * returns at the first failed check with kind still at its default, Invalid, and only the last
 * step makes it a Request. seq and command are read before the type is judged, so that the error
 * response can still refer to the request.
 */
#include "message.h"

namespace rako::dap {

namespace {

// Brackets outside strings, deepest level reached.
bool nesting_within(std::string_view s, int limit) {
    // With a limit of 2, "[[[" fails at the third bracket, while brackets inside a string do not
    // count.
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (in_string) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

ParsedMessage parse_message(std::string_view body) {
    ParsedMessage m;
    if (!nesting_within(body, kMaxNesting)) {
        m.error = "message nested deeper than " + std::to_string(kMaxNesting) + " levels";
        return m;
    }
    // The false makes the parser return a discarded value on bad input instead of throwing.
    Json j = Json::parse(body, nullptr, false);
    if (j.is_discarded()) {
        m.error = "message is not valid JSON";
        return m;
    }
    if (!j.is_object()) {
        m.error = "message is not a JSON object";
        return m;
    }
    auto seq = j.find("seq");
    if (seq != j.end() && seq->is_number_integer()) m.request.seq = seq->get<int64_t>();
    auto command = j.find("command");
    if (command != j.end() && command->is_string()) m.request.command = command->get<std::string>();
    auto type = j.find("type");
    if (type == j.end() || !type->is_string()) {
        m.error = "message has no type";
        return m;
    }
    if (*type != "request") {
        // Responses to reverse requests and events: this adapter sends
        // neither kind of request, so there is nothing to match them with.
        m.kind = ParsedMessage::Kind::Ignored;
        return m;
    }
    // A missing or non-integer seq was left at 0, so this catches it together with zero and
    // negative numbers.
    if (m.request.seq <= 0) {
        m.error = "request without a positive integer seq";
        return m;
    }
    if (m.request.command.empty()) {
        m.error = "request without a command";
        return m;
    }
    auto args = j.find("arguments");
    // A null counts as absent and leaves the default empty object, so handlers get an object
    // either way.
    if (args != j.end() && !args->is_null()) {
        if (!args->is_object()) {
            m.error = "arguments of '" + m.request.command + "' are not an object";
            return m;
        }
        m.request.arguments = std::move(*args);
    }
    m.kind = ParsedMessage::Kind::Request;
    return m;
}

Json response_to(const Request& r, bool success, const std::string& message, Json body) {
    Json j = {{"type", "response"}, {"request_seq", r.seq}, {"success", success}, {"command", r.command}};
    if (!message.empty()) j["message"] = message;
    if (!body.is_null()) j["body"] = std::move(body);
    return j;
}

Json event(const std::string& name, Json body) {
    Json j = {{"type", "event"}, {"event", name}};
    if (!body.is_null()) j["body"] = std::move(body);
    return j;
}

}  // namespace rako::dap
