#include "sim/target/breakpoints.h"

#include "RAKO.h"

namespace rako::sim {

Breakpoint& Breakpoints::define(Breakpoint b, bool& redefined) {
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

Breakpoint* Breakpoints::find(uint32_t tick) {
    for (auto& b : list_) {
        if (b.tick == tick) return &b;
    }
    return nullptr;
}

bool Breakpoints::remove(uint32_t tick) {
    for (auto it = list_.begin(); it != list_.end(); ++it) {
        if (it->tick == tick) {
            list_.erase(it);
            return true;
        }
    }
    return false;
}

uint32_t Breakpoints::number_of(const Breakpoint& b) const { return uint32_t(&b - list_.data()); }

Breakpoint* Breakpoints::pass(Breakpoint& b) {
    if (++b.passes < (b.count ? b.count : 1)) return nullptr;
    b.passes = 0;
    return &b;
}

Breakpoint* Breakpoints::on_execute(uint64_t address) {
    for (auto& b : list_) {
        if (b.enabled && b.type == BRKTYPE_EXEC && b.address == address) return pass(b);
    }
    return nullptr;
}

Breakpoint* Breakpoints::on_access(uint64_t address, uint32_t size, bool write) {
    for (auto& b : list_) {
        bool kind = b.type == BRKTYPE_READWRITE || (write ? b.type == BRKTYPE_WRITE : b.type == BRKTYPE_READ);
        uint32_t width = b.access_size ? b.access_size : 1;
        bool overlaps = address < b.address + width && b.address < address + size;
        if (b.enabled && kind && overlaps) return pass(b);
    }
    return nullptr;
}

Bytes bkrsp_of(const Breakpoint& b) {
    ByteWriter w;
    w.u32(b.type).u32(b.count).u32(b.enabled ? 1 : 0).u32(b.tick).u64(b.address);
    w.u32(uint32_t(b.expression.size() + 1)).cstr(b.expression);
    return w.take();
}

}  // namespace rako::sim
