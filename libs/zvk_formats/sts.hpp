#pragma once
// The front end's string tables (".STS", one per language: texts in 16-bit
// units with their insert points) and the string index ("INDEX.SDX": which
// table and string each 32-bit string id names, and readable names of the
// ids). Both are checked whole by `parse`; the results never change.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zvk_formats/util.hpp"

namespace zvk_formats::sts {

// Both files start with u16 1, u16 1, u32 kMagic.
inline constexpr std::uint32_t kMagic = 0x3F8443A3;

struct Insert {
    std::uint32_t key = 0;     // name hash of the data-store entry giving the value
    std::uint32_t format = 0;  // name hash of a formatted insert's format
    std::uint16_t position = 0;  // index into the text, at most its length
    std::uint16_t flags = 0;     // bit 0: formatted
    bool operator==(const Insert&) const = default;
};

struct Entry {
    std::vector<std::uint16_t> text;  // without the terminating 0
    std::vector<Insert> inserts;
    std::uint32_t id = 0;
    bool operator==(const Entry&) const = default;
};

struct Sts {
    std::vector<Entry> entries;
    std::uint32_t value8 = 0;
    std::uint32_t table = 0;  // the number the index's entries name
    std::uint32_t value20 = 0;

    static util::Result<Sts> parse(std::span<const std::uint8_t> bytes);
};

struct SdxString {
    std::uint32_t id = 0;
    std::string name;
    bool operator==(const SdxString&) const = default;
};

// One index entry's words: id, table number, flags (low 16 bits), index of
// the string within its table.
using SdxEntry = std::array<std::uint32_t, 4>;

struct Sdx {
    std::vector<SdxEntry> entries;  // in file order
    std::vector<SdxString> names;   // one per id, at the id's first place

    static util::Result<Sdx> parse(std::span<const std::uint8_t> bytes);
};

}  // namespace zvk_formats::sts
