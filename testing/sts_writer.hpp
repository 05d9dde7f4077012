#pragma once
// String tables (".STS") and string indexes (".SDX") for tests. Counts,
// record offsets and the name offsets follow from the contents unless set
// by hand, which makes the broken files; the padding after each record is
// 0xEE so that a reader which reads it shows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zvk_testing::sts {

inline constexpr std::uint32_t kMagic = 0x3F8443A3;

struct Insert {
    std::uint16_t position = 0;
    std::uint16_t flags = 0;  // bit 0: formatted
    std::uint32_t key = 0;
    std::uint32_t format = 0;
};

struct String {
    std::uint32_t id = 0;
    std::vector<std::uint16_t> text{};
    std::vector<Insert> inserts{};
    std::optional<std::uint32_t> offset{};  // else where the record lands
    std::uint16_t terminator = 0;
};

struct Table {
    std::uint32_t value8 = 0;
    std::uint32_t table = 0;
    std::uint32_t value20 = 0;
    std::vector<String> strings{};
    std::optional<std::uint32_t> count{};  // else strings.size()
    std::uint32_t magic = kMagic;
    std::vector<std::uint8_t> tail{};  // after the last record
};

struct IndexEntry {
    std::uint32_t id = 0;
    std::uint32_t table = 0;
    std::uint16_t flags = 0;
    std::uint32_t string = 0;
};

struct Name {
    std::uint32_t id = 0;
    std::string name{};  // Latin-1 bytes
    std::optional<std::uint32_t> offset{};  // else where the text lands
};

struct Index {
    std::vector<IndexEntry> entries{};
    std::vector<Name> names{};
    std::optional<std::uint32_t> entry_count{};
    std::optional<std::uint32_t> name_count{};
    std::uint32_t magic = kMagic;
    bool terminate_last = true;  // false: the last name text has no zero byte
    std::vector<std::uint8_t> tail{};
};

// ASCII (or Latin-1) characters as text units.
std::vector<std::uint16_t> units(std::string_view text);

std::vector<std::uint8_t> write(const Table& table);
std::vector<std::uint8_t> write(const Index& index);

// An index of `records` names, ids 0 up, all over one name of `length`
// bytes: record i's name starts at its i % 7th byte.
Index names_over_one(std::uint32_t records, std::size_t length);

// An index naming every string of `table` under its id, flags 0.
Index index_of(const Table& table);

}  // namespace zvk_testing::sts
