/*
 * Turns small in-memory records into text for the tests by plain concatenation. Names, keys and
 * values are neither escaped nor checked, so a test can also produce malformed text. The line
 * ending follows every line, the last one included, in the two block formats.
 */
#include "testing/match_texts.hpp"

#include "zvk_core/rust_fmt.hpp"

namespace zvk_testing {

std::string write_matchdesc(const std::vector<DescRecord>& records, std::string_view line_end) {
    std::string out;
    for (const DescRecord& r : records) {
        out += "<" + r.name + ">";
        out += line_end;
        out += "{";
        out += line_end;
        for (const auto& [k, v] : r.fields) {
            out += "  " + k + " = " + v;
            out += line_end;
        }
        out += "}";
        out += line_end;
    }
    return out;
}

std::string write_heightmap(std::span<const double> numbers, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // Skipped before the first number: three numbers get two separators, one gets none, and an
        // empty span gives empty text.
        if (i > 0) out += separator;
        out += zvk_core::debug(numbers[i]);
    }
    return out;
}

std::string write_cs_script(const std::vector<CsBlock>& blocks, std::string_view line_end) {
    std::string out;
    for (const CsBlock& b : blocks) {
        out += "<" + b.kind + " NAME = \"" + b.name + "\">";
        out += line_end;
        out += "{";
        out += line_end;
        for (const auto& [k, v] : b.entries) {
            out += "    " + k + " = " + v;
            out += line_end;
        }
        out += "}";
        out += line_end;
    }
    return out;
}

}  // namespace zvk_testing
