/*
 * Settles which replacement textures are drawn and loads them as one table. The command line's
 * options are looked at first, then the pack stack, and the list paths found go through
 * textures_from, which reads and reports on them. An empty result means that the disc's textures
 * are drawn.
 */
#include "zvk_game/fe/textures.hpp"

#include <iostream>
#include <system_error>

#include <fmt/format.h>

namespace zvk_game::fe {

namespace fs = std::filesystem;
using zvk_assets::remaster::Remastered;

std::optional<Remastered> remastered_textures(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    return remastered_textures(args, vfs, zvk_packs::current(), std::cerr);
}

std::optional<Remastered> remastered_textures(const Args& args, const zvk_assets::vfs::Vfs& vfs,
                                              const zvk_packs::Stack& stack, std::ostream& log) {
    if (args.disc_textures) return std::nullopt;
    // A given list that is missing falls back to the disc's textures, not to the packs' lists.
    if (args.textures_given) {
        std::error_code error;
        // With the error code passed, a failed lookup does not throw but counts as no file.
        if (!fs::is_regular_file(args.textures, error)) {
            log << fmt::format("{}: no such list; the disc's textures are drawn\n", args.textures.string());
            return std::nullopt;
        }
        const fs::path lists[] = {args.textures};
        return textures_from(lists, &vfs, log);
    }
    const std::vector<fs::path> lists = stack.texture_lists();
    return textures_from(lists, &vfs, log);
}

std::optional<Remastered> textures_from(std::span<const fs::path> lists, const zvk_assets::vfs::Vfs* vfs) {
    return textures_from(lists, vfs, std::cerr);
}

std::optional<Remastered> textures_from(std::span<const fs::path> lists, const zvk_assets::vfs::Vfs* vfs,
                                        std::ostream& log) {
    // Having no lists is not a problem, so nothing is logged.
    if (lists.empty()) return std::nullopt;
    auto table = Remastered::read_layers(lists);
    if (!table) {
        log << fmt::format("{}; the disc's textures are drawn\n", table.error().text());
        return std::nullopt;
    }
    // Problems found against the game data are only reported; the table is still returned.
    if (vfs) {
        for (const std::string& problem : table->problems(*vfs)) log << fmt::format("remastered textures: {}\n", problem);
    }
    std::string joined;
    for (const fs::path& list : lists) {
        if (!joined.empty()) joined += ", ";
        joined += list.string();
    }
    log << fmt::format("{} textures remastered ({})\n", table->textures().size(), joined);
    return std::move(*table);
}

}  // namespace zvk_game::fe
