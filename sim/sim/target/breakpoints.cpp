#include "sim/target/breakpoints.h"

#include "RAKO.h"

namespace rako::sim {

Breakpoint& Breakpoints::Define(Breakpoint b, bool& redefined) {
    for (auto& old : list_) {
        if (old.type == b.type && old.address == b.address) {
            b.tick = old.tick;
            old = b;
            redefined = true;
            return old;
        }
    }
    redefined = false;
    b.tick = next_tick_++;
    list_.push_back(b);
    return list_.back();
}

Breakpoint* Breakpoints::Find(uint32_t tick) {
    for (auto& b : list_) {
        if (b.tick == tick) return &b;
    }
    return nullptr;
}

bool Breakpoints::Remove(uint32_t tick) {
    for (auto it = list_.begin(); it != list_.end(); ++it) {
        if (it->tick == tick) {
            list_.erase(it);
            return true;
        }
    }
    return false;
}

uint32_t Breakpoints::NumberOf(const Breakpoint& b) const { return uint32_t(&b - list_.data()); }

Breakpoint* Breakpoints::Pass(Breakpoint& b) {
    if (++b.passes < (b.count ? b.count : 1)) return nullptr;
    b.passes = 0;
    return &b;
}

Breakpoint* Breakpoints::OnExecute(uint64_t address) {
    for (auto& b : list_) {
        if (b.enabled && b.type == BRKTYPE_EXEC && b.address == address) return Pass(b);
    }
    return nullptr;
}

Breakpoint* Breakpoints::OnAccess(uint64_t address, uint32_t size, bool write) {
    for (auto& b : list_) {
        bool kind = b.type == BRKTYPE_READWRITE || (write ? b.type == BRKTYPE_WRITE : b.type == BRKTYPE_READ);
        uint32_t width = b.access_size ? b.access_size : 1;
        bool overlaps = address < b.address + width && b.address < address + size;
        if (b.enabled && kind && overlaps) return Pass(b);
    }
    return nullptr;
}

Bytes bkrsp_of(const Breakpoint& b) {
    ByteWriter w;
    w.U32(b.type).U32(b.count).U32(b.enabled ? 1 : 0).U32(b.tick).U64(b.address);
    w.U32(uint32_t(b.expression.size() + 1)).Cstr(b.expression);
    return w.Take();
}

}  // namespace rako::sim
