// Reading request records from untrusted bytes: every string and count is
// bounded by the request's own length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/wire.h"

namespace rako::sim {

// The NUL-separated names of a PRJDATA (from data offset 8), up to the
// first empty one.
std::vector<std::string> prjdata_names(const wire::DataView& d);
// The text of an SSTR at offset, or nullopt when its nLen reaches beyond
// the request. nLen 0 or negative is the empty string.
std::optional<std::string> sstr_at(const wire::DataView& d, uint32_t offset);

// A TRNOPT's strings; an offset of 0 means absent.
struct OptionRequest {
    uint32_t option = 0;
    std::optional<std::string> target, group, file, item;
};
// nullopt when an offset points outside the request.
std::optional<OptionRequest> parse_trnopt(const wire::DataView& d);

}  // namespace rako::sim
