/*
 * Keeps a sorted list of byte regions and finds an address by binary search for the nearest base
 * at or below it. Reads and writes go through find, which turns an address and a width into a
 * pointer inside one region or null, and null becomes a Fault. The writable paths raise version
 * counters, which tell holders of decoded code or of region pointers when to look again.
 */
#include "zvk_vrell/memory.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include <fmt/format.h>

namespace zvk_vrell::memory {

std::string Fault::text() const { return fmt::format("access to unmapped memory at {:#010x} ({} bytes)", addr, len); }

Memory::Memory() { map(kStackBase, std::vector<std::uint8_t>(kStackSize, 0)); }

Memory& Memory::operator=(const Memory& other) {
    Memory copy(other);
    return *this = std::move(copy);
}

Memory& Memory::operator=(Memory&& other) {
    // One above the larger counter differs from both old values: 3 and 7 give 8, so a holder of 3
    // or 7 cannot take the new contents for the old.
    const std::uint64_t version = std::max(code_version_, other.code_version_) + 1;
    const std::uint64_t layout = std::max(layout_version_, other.layout_version_) + 1;
    regions_ = std::move(other.regions_);
    next_alloc_ = other.next_alloc_;
    code_version_ = version;
    layout_version_ = layout;
    return *this;
}

void Memory::map(std::uint32_t base, std::vector<std::uint8_t> bytes) {
    if (in_code(base)) ++code_version_;
    ++layout_version_;
    const auto it = std::lower_bound(regions_.begin(), regions_.end(), base,
                                     [](const Region& r, std::uint32_t b) { return r.base < b; });
    if (it != regions_.end() && it->base == base) {
        it->bytes = std::move(bytes);
    } else {
        // Inserting at the lower bound keeps the order that the searches need. The nearest base
        // wins, so a region mapped inside another hides the outer one's bytes from that base on.
        regions_.insert(it, Region{base, std::move(bytes)});
    }
}

const Region* Memory::region(std::uint32_t addr) const noexcept {
    // The region with the greatest base not above the address.
    const auto it = std::upper_bound(regions_.begin(), regions_.end(), addr,
                                     [](std::uint32_t a, const Region& r) { return a < r.base; });
    if (it == regions_.begin()) return nullptr;
    const Region& r = *(it - 1);
    return addr - r.base < r.bytes.size() ? &r : nullptr;
}

Region* Memory::region(std::uint32_t addr) noexcept {
    const Region* r = static_cast<const Memory*>(this)->region(addr);
    if (r != nullptr && in_code(r->base)) ++code_version_;
    // The caller gets the region itself and may resize its bytes, so this counts as a layout
    // change even when nothing is done.
    if (r != nullptr) ++layout_version_;
    return const_cast<Region*>(r);
}

const std::uint8_t* Memory::find(std::uint32_t addr, std::uint32_t len) const {
    const auto it = std::upper_bound(regions_.begin(), regions_.end(), addr,
                                     [](std::uint32_t a, const Region& r) { return a < r.base; });
    if (it == regions_.begin()) return nullptr;
    const Region& r = *(it - 1);
    // Summed in 64 bits so that a large len cannot wrap. At 0x0803FFFD a width of 4 ends at offset
    // 0x40001, past the stack's 0x40000, and gives null.
    const std::uint64_t end = std::uint64_t{addr} - r.base + len;
    if (end > r.bytes.size()) return nullptr;
    return r.bytes.data() + (addr - r.base);
}

std::uint8_t* Memory::find(std::uint32_t addr, std::uint32_t len) {
    const std::uint8_t* p = static_cast<const Memory*>(this)->find(addr, len);
    // Counts as a code change before a byte is written; the layout counter stays, as this pointer
    // cannot resize the region.
    if (p != nullptr && in_code(addr)) ++code_version_;
    return const_cast<std::uint8_t*>(p);
}

Result<std::uint8_t> Memory::u8(std::uint32_t addr) const {
    const std::uint8_t* p = find(addr, 1);
    if (p == nullptr) return zvk_core::fail(Fault{addr, 1});
    return p[0];
}

Result<std::uint16_t> Memory::u16(std::uint32_t addr) const {
    const std::uint8_t* p = find(addr, 2);
    if (p == nullptr) return zvk_core::fail(Fault{addr, 2});
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

Result<std::uint32_t> Memory::u32(std::uint32_t addr) const {
    const std::uint8_t* p = find(addr, 4);
    if (p == nullptr) return zvk_core::fail(Fault{addr, 4});
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

Result<std::span<const std::uint8_t>> Memory::read(std::uint32_t addr, std::uint32_t len) const {
    const std::uint8_t* p = find(addr, len);
    if (p == nullptr) return zvk_core::fail(Fault{addr, len});
    return std::span<const std::uint8_t>(p, len);
}

Result<void> Memory::write(std::uint32_t addr, std::span<const std::uint8_t> bytes) {
    const auto len = static_cast<std::uint32_t>(bytes.size());
    std::uint8_t* p = bytes.size() > 0xFFFFFFFFu ? nullptr : find(addr, len);
    if (p == nullptr) return zvk_core::fail(Fault{addr, len});
    if (len > 0) std::memmove(p, bytes.data(), len);
    return {};
}

Result<void> Memory::write_u32(std::uint32_t addr, std::uint32_t value) {
    std::uint8_t* p = find(addr, 4);
    if (p == nullptr) return zvk_core::fail(Fault{addr, 4});
    std::memcpy(p, &value, 4);
    return {};
}

Result<std::vector<std::uint8_t>> Memory::cstr(std::uint32_t addr) const {
    std::vector<std::uint8_t> out;
    for (std::uint32_t k = 0; k < 4096; ++k) {
        // Each byte is looked up by itself, so unlike the wider reads a string may run on into a
        // touching region.
        const std::uint8_t* p = find(addr + k, 1);
        if (p == nullptr) return zvk_core::fail(Fault{addr + k, 1});
        if (*p == 0) break;
        out.push_back(*p);
    }
    return out;
}

std::optional<std::uint32_t> Memory::alloc(std::uint32_t len) {
    const std::uint64_t size = len == 0 ? 1 : len;
    // Rounded up to 16: 17 bytes advance the next address by 32, yet the region holds only 17, so
    // the padding stays unmapped.
    const std::uint64_t step = (size + 15) & ~std::uint64_t{15};
    if (next_alloc_ + step > kAllocEnd) return std::nullopt;
    const std::uint32_t base = next_alloc_;
    map(base, std::vector<std::uint8_t>(static_cast<std::size_t>(size), 0));
    next_alloc_ = static_cast<std::uint32_t>(next_alloc_ + step);
    return base;
}

}  // namespace zvk_vrell::memory
