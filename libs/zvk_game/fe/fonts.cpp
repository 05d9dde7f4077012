/*
 * Chooses which font lists to layer and reads them, with nullopt meaning that the disc's fonts are
 * drawn. The command's arguments are looked at first, then the packs, and both ways end in the
 * fonts_from that takes a log.
 */
#include "zvk_game/fe/fonts.hpp"

#include <iostream>
#include <system_error>
#include <vector>

#include <fmt/format.h>

namespace zvk_game::fe {

namespace fs = std::filesystem;

std::optional<zvk_text::FontList> fonts_from(std::span<const fs::path> lists, bool warn) {
    return fonts_from(lists, warn, std::cerr);
}

std::optional<zvk_text::FontList> fonts_from(std::span<const fs::path> lists, bool warn, std::ostream& log) {
    if (lists.empty()) return std::nullopt;
    for (const fs::path& list : lists) {
        std::error_code error;
        // One missing list gives up the whole set; the error code form reports a failed check
        // without throwing.
        if (fs::is_regular_file(list, error)) continue;
        if (warn) log << fmt::format("{}: no such list; the disc's fonts are drawn\n", list.string());
        return std::nullopt;
    }
    auto read = zvk_text::FontList::read_layered(std::vector<fs::path>(lists.begin(), lists.end()));
    if (!read) {
        // Logged even when warn is false, unlike a missing list.
        log << fmt::format("{}; the disc's fonts are drawn\n", read.error().text());
        return std::nullopt;
    }
    return std::move(*read);
}

std::optional<zvk_text::FontList> pack_fonts() { return pack_fonts(zvk_packs::current(), std::cerr); }

std::optional<zvk_text::FontList> pack_fonts(const zvk_packs::Stack& stack, std::ostream& log) {
    const std::vector<fs::path> lists = stack.font_lists();
    // With warn false, a pack list that is missing falls back without a word.
    return fonts_from(lists, false, log);
}

std::optional<zvk_text::FontList> command_fonts(const Args& args) {
    if (args.disc_fonts) return std::nullopt;
    if (args.fonts_given) {
        const std::filesystem::path lists[] = {args.fonts};
        return fonts_from(lists, true);
    }
    return pack_fonts();
}

}  // namespace zvk_game::fe
