// Target memory: a few regions, stored sparsely in pages. Accesses that
// leave every region fail at the first address outside.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace rako::sim {

struct Region {
    std::string name;
    uint64_t base = 0;
    uint64_t size = 0;
    bool writable = false;  // by the host; the loader may write any region
    bool Contains(uint64_t a) const { return a >= base && a - base < size; }
};

class Memory {
  public:
    void SetRegions(std::vector<Region> regions);
    void Clear() { pages_.clear(); }

    // True on success; otherwise fail_at holds the first address that
    // could not be accessed and nothing was written.
    bool Read(uint64_t address, uint32_t n, unsigned char* out, uint64_t& fail_at) const;
    bool Write(uint64_t address, uint32_t n, const unsigned char* in, uint64_t& fail_at);
    // The loader's write: ignores write protection, still needs a region.
    bool Load(uint64_t address, uint32_t n, const unsigned char* in);
    const Region* RegionOf(uint64_t a) const;

  private:
    static constexpr uint64_t kPage = 4096;
    // First address in [address, address + n) that no region (writable
    // when asked) holds, or none.
    bool Check(uint64_t address, uint32_t n, bool need_writable, uint64_t& fail_at) const;
    void Store(uint64_t address, uint32_t n, const unsigned char* in);

    std::vector<Region> regions_;
    std::unordered_map<uint64_t, std::array<unsigned char, kPage>> pages_;
};

}  // namespace rako::sim
