#pragma once
// Cutscene scripts: named brace blocks of upper-case keys with text values.
// What the kinds and keys mean belongs to the cutscene player; this reads
// only the syntax. Any text reads, as a possibly empty list of blocks.
//
// Concurrency: the reader keeps no state; any thread may call it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zvk_formats::cs_script {

struct Block {
    std::string kind;  // the head's kind word, upper case
    std::string name;  // as written between the quotes
    // Upper-case keys, unique, in order of first appearance; a later value
    // of a key replaces the earlier one in its place.
    std::vector<std::pair<std::string, std::string>> entries;

    // The value under exactly `key` (no case folding), or nothing.
    std::optional<std::string_view> get(std::string_view key) const;

    bool operator==(const Block&) const = default;
};

// Decodes one character per byte and reads every block.
std::vector<Block> parse(std::span<const std::uint8_t> bytes);

}  // namespace zvk_formats::cs_script
