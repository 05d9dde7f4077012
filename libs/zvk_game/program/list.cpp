/*
 * Prints matching names one word at a time and keeps nothing between words, so "fsh" and ".fsh"
 * together list the same names twice.
 */
#include "zvk_game/program/list.hpp"

#include <string_view>

#include <fmt/format.h>

namespace zvk_game {

void list(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    for (std::string_view word : args.words) {
        while (word.starts_with('.')) word.remove_prefix(1);
        for (const std::string& name : vfs.with_extension(word)) {
            fmt::print("{}\n", zvk_assets::vfs::normalize(name));
        }
    }
}

}  // namespace zvk_game
