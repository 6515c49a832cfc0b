#include "json.h"

#include <nlohmann/json.hpp>

namespace rako::cli {

std::string to_json(const Fields& fields) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    // Not a structured binding: clang 14 cannot capture one.
    for (const auto& field : fields) std::visit([&](const auto& v) { object[field.first] = v; }, field.second);
    // The IDE's texts carry no declared encoding: UTF-8 passes as it is, and
    // bytes that are not UTF-8 stay visible as U+FFFD instead of making the
    // line invalid JSON. Doubles come out shortest-exact; NaN as null.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace rako::cli
