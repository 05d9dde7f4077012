#pragma once
// Builders of the old game's small match texts for the tests: match
// descriptions, height maps and cutscene scripts.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zvk_testing {

using TextFields = std::vector<std::pair<std::string, std::string>>;

struct DescRecord {
    std::string name;
    TextFields fields;
};

// Each record as "<name>", "{", one "key = value" line per field, "}", every
// line ended by `line_end`.
std::string write_matchdesc(const std::vector<DescRecord>& records, std::string_view line_end = "\n");

// The numbers in their shortest round-trip form, `separator` between them.
std::string write_heightmap(std::span<const double> numbers, std::string_view separator = "\n");

struct CsBlock {
    std::string kind;
    std::string name;
    TextFields entries;  // values written as given, quotes included
};

// Each block as `<kind NAME = "name">`, "{", one "key = value" line per entry,
// "}", every line ended by `line_end`.
std::string write_cs_script(const std::vector<CsBlock>& blocks, std::string_view line_end = "\n");

inline std::vector<std::uint8_t> text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace zvk_testing
