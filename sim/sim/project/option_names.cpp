#include "sim/project/option_names.h"

#include <array>

#include "RAKO.h"

namespace rako::sim {

namespace {
constexpr std::array<OptionName, 13> kOptions{{
    {OPT_LMISC, "lmisc"},
    {OPT_CMISC, "cmisc"},
    {OPT_AMISC, "amisc"},
    {OPT_CINCL, "cinclude"},
    {OPT_AINCL, "ainclude"},
    {OPT_CDEF, "cdefine"},
    {OPT_ADEF, "adefine"},
    {OPT_CUNDEF, "cundefine"},
    {OPT_AUNDEF, "aundefine"},
    {OPT_COPTIMIZE, "coptimize"},
    {OPT_CODEGEN, "codegen"},
    {OPT_MEMRANGES, "memranges"},
    {OPT_ASNMEMRANGES, "asnmemranges"},
}};
}  // namespace

std::optional<uint32_t> option_code(std::string_view key) {
    for (const auto& o : kOptions) {
        if (o.key == key) return o.code;
    }
    return std::nullopt;
}

bool option_exists(uint32_t code) { return code >= OPT_LMISC && code <= OPT_ASNMEMRANGES; }

}  // namespace rako::sim
