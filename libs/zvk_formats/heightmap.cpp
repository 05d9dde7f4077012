/*
 * Turns the bytes of a height map into three grids of doubles in three passes: the whole input is
 * checked as UTF-8, then cut into pieces and counted, then each piece is converted and stored. The
 * order decides which error a bad file gives, so a wrong count is reported before a piece that is
 * no number. The pieces are views into the caller's bytes, and the result holds only doubles.
 */
#include "zvk_formats/heightmap.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "zvk_core/parse_float.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_core/utf8_decode.hpp"

namespace zvk_formats::heightmap {

namespace {


// The decoder's description of the first bad sequence, if any.
std::optional<std::string> utf8_fault(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const zvk_core::Utf8Step step = zvk_core::decode_utf8_step(text, i);
        // Tested before `valid`, so a sequence cut off by the end of the text is reported as
        // incomplete and not as invalid.
        if (step.truncated) return fmt::format("incomplete utf-8 byte sequence from index {}", i);
        if (!step.valid) return fmt::format("invalid utf-8 sequence of {} bytes from index {}", step.length, i);
        i += step.length;
    }
    return std::nullopt;
}

bool separator(char c) { return c == ' ' || c == ',' || c == '\n' || c == '\r'; }

// The pieces between separators, without empty ones; stops counting once past
// `limit`, as more cannot change the verdict.
std::vector<std::string_view> pieces(std::string_view text, std::size_t limit, std::size_t& count) {
    std::vector<std::string_view> out;
    count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && separator(text[i])) ++i;
        if (i == text.size()) break;
        const std::size_t start = i;
        while (i < text.size() && !separator(text[i])) ++i;
        ++count;
        // Each piece is counted but only the first `limit` views are kept, so the error can give
        // the exact count.
        if (out.size() < limit) out.push_back(text.substr(start, i - start));
    }
    return out;
}

}  // namespace

std::optional<double> parse_number(std::string_view s) { return zvk_core::parse_f64(s); }

util::Result<HeightMap> parse(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto fault = utf8_fault(text)) return util::fail(util::Error::msg("not text: " + *fault));
    std::size_t count = 0;
    const std::vector<std::string_view> found = pieces(text, numbers, count);
    // Past this test `found` holds exactly `numbers` pieces, which keeps found[n] below in range.
    if (count != numbers) return util::fail(util::Error::msg(fmt::format("{} numbers, expected {}", count, numbers)));
    HeightMap map{};
    for (std::size_t n = 0; n < numbers; ++n) {
        const std::optional<double> v = parse_number(found[n]);
        if (!v) return util::fail(util::Error::msg("not a number: " + zvk_core::debug_str(found[n])));
        // For example, n = 437 goes to grid 2, row 43 % 20 = 3, column 7.
        map[n / (rows * columns)][(n / columns) % rows][n % columns] = *v;
    }
    return map;
}

}  // namespace zvk_formats::heightmap
