#pragma once
// Which font lists give the front end's vector fonts: a list named on the
// command line, else the active packs' lists, or none (the disc's bitmap
// fonts).

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>

#include "zvk_game/program/args.hpp"
#include "zvk_packs/stack.hpp"
#include "zvk_text/font_list.hpp"

namespace zvk_game::fe {

// The lists layered in order over the built-in list; none for no lists, a
// missing one (told when `warn`) or a list that does not read (told).
std::optional<zvk_text::FontList> fonts_from(std::span<const std::filesystem::path> lists, bool warn);
std::optional<zvk_text::FontList> fonts_from(std::span<const std::filesystem::path> lists, bool warn,
                                             std::ostream& log);

// The enabled packs' "fonts.txt", bottom pack first; none, silently, when
// no pack has one.
std::optional<zvk_text::FontList> pack_fonts();
std::optional<zvk_text::FontList> pack_fonts(const zvk_packs::Stack& stack, std::ostream& log);

// A front-end command's list: none with `--disc-fonts`, else `--fonts`
// (told when missing), else the packs' lists.
std::optional<zvk_text::FontList> command_fonts(const Args& args);

}  // namespace zvk_game::fe
