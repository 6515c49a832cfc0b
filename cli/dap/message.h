// One message from the client, checked before anything acts on it: valid
// JSON of bounded nesting, an object of type "request" with a positive
// integer "seq", a command name and, when present, an arguments object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace rako::dap {

using Json = nlohmann::json;

// Deeper nesting is refused before parsing: the parser recurses.
constexpr int kMaxNesting = 64;

struct Request {
    int64_t seq = 0;
    std::string command;
    Json arguments = Json::object();
};

struct ParsedMessage {
    enum class Kind { Request, Ignored, Invalid } kind = Kind::Invalid;
    Request request;    // Kind::Request; for Invalid, seq and command when they could be read
    std::string error;  // Kind::Invalid: why
};

ParsedMessage parse_message(std::string_view body);

// Outgoing messages; seq is filled in when sent.
Json response_to(const Request& r, bool success, const std::string& message = {}, Json body = nullptr);
Json event(const std::string& name, Json body = nullptr);

}  // namespace rako::dap
