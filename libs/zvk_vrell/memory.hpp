#pragma once
// The scripts' sparse 32-bit address space: separately allocated regions
// (the stack, the argument blocks, every script's sections and the blocks
// natives allocate). Every access names an address and a width and either
// succeeds inside one region or returns a `Fault`; nothing outside a region
// is ever touched. Single-threaded: the machine that owns it and the natives
// it calls use it on the main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zvk_core/result.hpp"

namespace zvk_vrell::memory {

inline constexpr std::uint32_t kStackBase = 0x08000000;
inline constexpr std::uint32_t kStackSize = 0x40000;
inline constexpr std::uint32_t kAllocBase = 0x09000000;
// Allocated blocks stop where the scripts' code begins.
inline constexpr std::uint32_t kAllocEnd = 0x10100000;

// Whether `addr` lies in the room of some script's code: the first 4 MiB of
// every 16 MiB from kAllocEnd.
inline bool in_code(std::uint32_t addr) { return addr >= kAllocEnd && ((addr - kAllocEnd) & 0xFFFFFF) < 0x400000; }

struct Fault {
    std::uint32_t addr = 0;
    std::uint32_t len = 0;
    std::string text() const;
    bool operator==(const Fault&) const = default;
};

template <class T>
using Result = zvk_core::Result<T, Fault>;

struct Region {
    std::uint32_t base = 0;
    std::vector<std::uint8_t> bytes;
};

class Memory {
public:
    // The 256 KiB stack at 0x08000000; allocations start at 0x09000000.
    Memory();
    Memory(const Memory&) = default;
    Memory(Memory&&) = default;
    // Memory assigned over this one counts as changed code, whatever the
    // versions of the two were.
    Memory& operator=(const Memory& other);
    Memory& operator=(Memory&& other);

    // Adds a region, or replaces the bytes (and size) of the one at exactly
    // that base.
    void map(std::uint32_t base, std::vector<std::uint8_t> bytes);

    Result<std::uint8_t> u8(std::uint32_t addr) const;
    Result<std::uint16_t> u16(std::uint32_t addr) const;
    Result<std::uint32_t> u32(std::uint32_t addr) const;
    Result<std::span<const std::uint8_t>> read(std::uint32_t addr, std::uint32_t len) const;
    // All or nothing: on a fault nothing is written.
    Result<void> write(std::uint32_t addr, std::span<const std::uint8_t> bytes);
    Result<void> write_u32(std::uint32_t addr, std::uint32_t value);
    // Bytes up to the first zero, at most 4096; a fault of width 1 at the
    // first unmapped byte.
    Result<std::vector<std::uint8_t>> cstr(std::uint32_t addr) const;

    // A new zero-filled block (0 bytes count as 1), never freed. Nothing when
    // the block would run into the code region: a script's size can never
    // make the host reserve more than that room.
    std::optional<std::uint32_t> alloc(std::uint32_t len);

    // The bytes of `len` at `addr` inside one region, or null. The pointer
    // stays valid until that region is mapped again.
    std::uint8_t* find(std::uint32_t addr, std::uint32_t len);
    const std::uint8_t* find(std::uint32_t addr, std::uint32_t len) const;

    // The region holding `addr`, or null. Never throws: the script
    // machine's loop calls it on its rare paths.
    Region* region(std::uint32_t addr) noexcept;
    const Region* region(std::uint32_t addr) const noexcept;

    // Grows whenever bytes of a region in code room may have changed: mapped,
    // written, or handed out writable by `find` or `region`. The machine
    // decodes code ahead and decodes it again when this moves.
    std::uint64_t code_version() const { return code_version_; }
    // Grows whenever a region may have been added, replaced or resized:
    // mapped, or handed out by the writable `region`. Pointers into region
    // bytes taken at one version stay valid while it holds.
    std::uint64_t layout_version() const { return layout_version_; }

    const std::vector<Region>& regions() const { return regions_; }
    std::uint32_t next_alloc() const { return next_alloc_; }

private:
    std::vector<Region> regions_;  // sorted by base
    std::uint32_t next_alloc_ = kAllocBase;
    std::uint64_t code_version_ = 0;
    std::uint64_t layout_version_ = 0;
};

}  // namespace zvk_vrell::memory
