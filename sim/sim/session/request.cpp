#include "sim/session/request.h"

namespace rako::sim {

namespace {
constexpr uint32_t kTrnoptBuffer = 20;
}

std::vector<std::string> prjdata_names(const wire::DataView& d) {
    std::vector<std::string> names;
    uint32_t at = 8;
    while (at < d.Size()) {
        std::string_view name = d.Text(at);
        if (name.empty()) break;
        names.emplace_back(name);
        at += uint32_t(name.size()) + 1;
    }
    return names;
}

std::optional<std::string> sstr_at(const wire::DataView& d, uint32_t offset) {
    if (!d.Has(offset, 4)) return std::nullopt;
    int32_t n = int32_t(d.U32(offset));
    if (n <= 0) return std::string();
    if (!d.Has(offset + 4, uint32_t(n))) return std::nullopt;
    // The text ends at nLen characters or at an earlier NUL.
    return std::string(d.Text(offset + 4, uint32_t(n)));
}

std::optional<OptionRequest> parse_trnopt(const wire::DataView& d) {
    if (d.Size() <= kTrnoptBuffer) return std::nullopt;
    OptionRequest r;
    r.option = d.U32(0);
    std::optional<std::string>* fields[] = {&r.target, &r.group, &r.file, &r.item};
    for (int i = 0; i < 4; ++i) {
        uint32_t offset = d.U32(4 + 4 * i);
        if (offset == 0) continue;
        if (offset >= d.Size() - kTrnoptBuffer) return std::nullopt;
        *fields[i] = std::string(d.Text(kTrnoptBuffer + offset));
    }
    return r;
}

}  // namespace rako::sim
