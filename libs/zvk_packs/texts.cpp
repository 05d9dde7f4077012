/*
 * Holds the small text helpers that other pack code uses for messages and name comparisons. Case
 * is ignored for ASCII letters alone, without the locale, so results are the same on every
 * machine.
 */
#include "zvk_packs/texts.hpp"

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_core/utf8_decode.hpp"

namespace zvk_packs::detail {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string shown(const std::filesystem::path& path) {
    return zvk_core::utf8_lossy(zvk_core::as_bytes(path.native()));
}

Error path_error(const std::filesystem::path& path, const std::string& reason) {
    return Error{fmt::format("{}: {}", shown(path), reason)};
}

bool is_blank(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size())
        if (!zvk_core::is_white_space(zvk_core::decode_utf8(text, pos))) return false;
    return true;
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    // Also keeps `b[k]` in range below.
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (lower(a[k]) != lower(b[k])) return false;
    return true;
}

bool has_extension(const std::filesystem::path& path, std::string_view ext) {
    const std::string dotted = path.extension().native();
    // "a.CLI" has the extension ".CLI", compared as "CLI". A file named just ".cli" has none by
    // the rules of `std::filesystem`, so it does not match.
    return !dotted.empty() && same_ignoring_ascii_case(std::string_view(dotted).substr(1), ext);
}

}  // namespace zvk_packs::detail
