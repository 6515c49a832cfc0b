#include "sim/target/memory.h"

#include <cstring>

namespace rako::sim {

void Memory::SetRegions(std::vector<Region> regions) {
    regions_ = std::move(regions);
    pages_.clear();
}

const Region* Memory::RegionOf(uint64_t a) const {
    for (const auto& r : regions_) {
        if (r.Contains(a)) return &r;
    }
    return nullptr;
}

bool Memory::Check(uint64_t address, uint32_t n, bool need_writable, uint64_t& fail_at) const {
    uint64_t a = address;
    uint64_t left = n;
    while (left > 0) {
        const Region* r = RegionOf(a);
        if (!r || (need_writable && !r->writable)) {
            fail_at = a;
            return false;
        }
        uint64_t room = r->base + r->size - a;  // at least 1
        uint64_t take = room < left ? room : left;
        left -= take;
        a += take;
        if (left > 0 && a == 0) {  // wrapped past the top of the address space
            fail_at = 0;
            return false;
        }
    }
    return true;
}

bool Memory::Read(uint64_t address, uint32_t n, unsigned char* out, uint64_t& fail_at) const {
    if (!Check(address, n, false, fail_at)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t a = address + i;
        auto it = pages_.find(a / kPage);
        out[i] = it == pages_.end() ? 0 : it->second[a % kPage];
    }
    return true;
}

bool Memory::Write(uint64_t address, uint32_t n, const unsigned char* in, uint64_t& fail_at) {
    if (!Check(address, n, true, fail_at)) return false;
    Store(address, n, in);
    return true;
}

bool Memory::Load(uint64_t address, uint32_t n, const unsigned char* in) {
    uint64_t ignored = 0;
    if (!Check(address, n, false, ignored)) return false;
    Store(address, n, in);
    return true;
}

void Memory::Store(uint64_t address, uint32_t n, const unsigned char* in) {
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t a = address + i;
        // A new page is value-initialised: zero, like untouched memory.
        pages_.try_emplace(a / kPage).first->second[a % kPage] = in[i];
    }
}

}  // namespace rako::sim
