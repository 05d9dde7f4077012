/*
 * Turns font list text into a FontList by applying each line onto what is already there, so later
 * lines and files replace what they name and leave the rest. read_layered starts from the defaults
 * and passes each file's text to parse_onto, which strips notes and blank lines and hands the
 * others to apply_line. The first error ends the whole read; it carries the line number, and
 * read_layered puts the file's path before it.
 */
#include "zvk_text/font_list.hpp"

#include <cmath>

#include <fmt/format.h>

#include "zvk_core/files.hpp"
#include "zvk_core/parse_float.hpp"
#include "zvk_core/text.hpp"

namespace zvk_text {
namespace {

namespace fs = std::filesystem;
using zvk_core::fail;

// Far larger than any real list; it bounds what a stray name can cost.
constexpr std::uint64_t largest_list = 16 << 20;

std::optional<int> hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

std::optional<std::uint16_t> size_of(std::string_view word) {
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    if (word.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so the value is at most 65535 before the next one and cannot
        // overflow 32 bits. "70000" fails at its last digit.
        if (value > 0xffff) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// Only finite decimal numbers: "inf", "nan" and values past single
// precision's range are not numbers here.
std::optional<float> number_of(std::string_view word) {
    const std::optional<float> value = zvk_core::parse_f32(word);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

Error line_error(std::size_t line, std::string_view message) {
    return Error{fmt::format("line {}: {}", line, message)};
}

zvk_core::Result<std::vector<float>, Error> numbers(const std::vector<std::string_view>& words,
                                                    std::size_t count, std::size_t line) {
    std::vector<float> out;
    for (std::string_view w : words)
        if (const auto n = number_of(w)) out.push_back(*n);
    // Both counts matter: "0.1 0.1 x 0.5" has four words but three numbers, while "1 2 3 4 x" has
    // four numbers but five words.
    if (words.size() != count || out.size() != count)
        return fail(line_error(line, fmt::format("expected {} numbers", count)));
    return out;
}

// The fixed keys are tried first, and any other key is taken as a family name. The list may be
// half changed when an error is returned, which is harmless only because parse_onto then drops it.
zvk_core::Result<void, Error> apply_line(FontList& list, std::string_view line, std::size_t number,
                                         const fs::path& folder) {
    // Splits at the first "=", so a file name may contain another.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return fail(line_error(number, "no `=`"));
    const std::string_view key = zvk_core::trim_white_space(line.substr(0, eq));
    const std::vector<std::string_view> words = zvk_core::split_white_space(line.substr(eq + 1));
    const auto join = [&](std::string_view word) { return folder / fs::path(std::string(word)); };

    if (key.size() == 4 && key == "gold") {
        const auto top = words.size() >= 2 ? hex(words[0]) : std::nullopt;
        const auto bottom = words.size() >= 2 ? hex(words[1]) : std::nullopt;
        if (!top || !bottom) return fail(line_error(number, "expected two rrggbb colours"));
        list.gold_top = *top;
        list.gold_bottom = *bottom;
        if (words.size() > 2) {
            // Gathered apart from the list and swapped in whole. A line with colours alone keeps
            // the sizes set before.
            std::vector<std::uint16_t> sizes;
            for (std::size_t k = 2; k < words.size(); ++k) {
                const auto size = size_of(words[k]);
                if (!size) return fail(line_error(number, "bad size"));
                sizes.push_back(*size);
            }
            list.gold_sizes = std::move(sizes);
        }
        return {};
    }
    if (key.size() == 8 && key == "fallback") {
        // Each fallback line replaces the whole chain, and one without files empties it.
        list.fallbacks.clear();
        for (std::string_view w : words) list.fallbacks.push_back(join(w));
        return {};
    }
    if (key.size() == 6 && key == "shadow") {
        const auto n = numbers(words, 4, number);
        if (!n) return fail(n.error());
        list.shadow = Shadow{(*n)[0], (*n)[1], (*n)[2], (*n)[3]};
        return {};
    }
    // The key is already trimmed, so its space means that a name follows. A bare "scale" falls
    // through and is a family.
    if (key.size() >= 6 && key.starts_with("scale ")) {
        const auto n = numbers(words, 1, number);
        if (!n) return fail(n.error());
        list.scales[std::string(zvk_core::trim_white_space(key.substr(6)))] = (*n)[0];
        return {};
    }
    if (key.size() >= 6 && key.starts_with("slant ")) {
        const auto n = numbers(words, 1, number);
        if (!n) return fail(n.error());
        // The sign does not matter: -45 is refused like 45, and 44.9 passes.
        if (std::fabs((*n)[0]) >= 45.0f) return fail(line_error(number, "a slant is less than 45 degrees"));
        list.slants[std::string(zvk_core::trim_white_space(key.substr(6)))] = (*n)[0];
        return {};
    }
    if (words.empty()) return fail(line_error(number, "no font file"));
    FontFiles files{join(words[0]), std::nullopt};
    if (words.size() > 1) files.italic = join(words[1]);
    // Replaces both files of the family, so a later line with one file also removes an earlier
    // italic. Words after the second are ignored.
    list.faces[std::string(key)] = std::move(files);
    return {};
}

std::string shown(const fs::path& path) { return zvk_core::utf8_lossy(zvk_core::as_bytes(path.native())); }

}  // namespace

std::optional<Colour> hex(std::string_view text) {
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    Colour out{};
    for (std::size_t ch = 0; ch < 3; ++ch) {
        const auto hi = hex_digit(text[2 * ch]);
        const auto lo = hex_digit(text[2 * ch + 1]);
        if (!hi || !lo) return std::nullopt;
        // "de" is 13 * 16 + 14 = 222, which gives 222 / 255.
        out[ch] = static_cast<float>(*hi * 16 + *lo) / 255.0f;
    }
    return out;
}

FontList FontList::defaults() {
    FontList list;
    list.gold_sizes = {24, 30};
    list.gold_top = *hex("fff7cd");
    list.gold_bottom = *hex("de9f34");
    return list;
}

zvk_core::Result<FontList, Error> FontList::parse_onto(FontList list, std::string_view text,
                                                       const fs::path& folder) {
    // Counts blank lines and notes too, so that messages give the line as an editor shows it.
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A note is cut off before the line is understood, so a colour in a list file cannot start
        // with "#": "gold = #fff7cd" is read as "gold =".
        line = zvk_core::trim_white_space(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        if (auto applied = apply_line(list, line, number, folder); !applied) return fail(applied.error());
    }
    return list;
}

zvk_core::Result<FontList, Error> FontList::read(const fs::path& path) { return read_layered({path}); }

zvk_core::Result<FontList, Error> FontList::read_layered(const std::vector<fs::path>& paths) {
    FontList list = defaults();
    for (const fs::path& path : paths) {
        const auto bytes = zvk_core::read_regular_file(path, largest_list);
        if (!bytes) return fail(Error{fmt::format("{}: {}", shown(path), bytes.error().text())});
        const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        // A bare file name has no parent, so its fonts are looked up in the current folder.
        const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
        // The list is moved out here and filled again below from the result, before the next file
        // needs it.
        auto next = parse_onto(std::move(list), text, folder);
        if (!next) return fail(Error{fmt::format("{}: {}", shown(path), next.error().text())});
        list = std::move(*next);
    }
    return list;
}

}  // namespace zvk_text
