/*
 * Builds a fixed list of paths and contents in memory and writes it out as real files, so that a
 * check can hold a folder against the same list.
 */
#include "testing/game_folder.hpp"

#include <fstream>

#include "zvk_core/text.hpp"

namespace zvk_testing::game_folder {

std::vector<std::pair<std::string, std::string>> files() {
    // 2.5 MiB and 17 bytes: an odd size, so reading in blocks of an even size ends on a partial
    // one.
    std::string big(2621440 + 17, '\0');
    // Each byte depends on its index alone, so separate calls give equal contents.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
    return {
        {"Audio/English/dat.dat", "english speech"},
        {"Audio/English/fat.ccd", "english table"},
        {"Audio/French/dat.dat", "french speech"},
        {"Audio/French/fat.ccd", "french table"},
        {"Audio/music/dat.dat", "music"},
        {"Audio/banks.dat", "banks"},
        {"frontend/menu.fsh", "menu"},
        {"language/english.sts", "texts"},
        {"match/rules.txt", "rules"},
        {"movies/intro.mpf", "movie"},
        {"root/balls/ball.fpm", "ball"},
        {"root/big.bin", big},
        {"root/empty.txt", ""},
        {"stadium/pitch.fsh", "pitch"},
        {"teams/usa/flags.ccd", "flags"},
        {"Locale/en.txt", "locale"},
        {"datastr.ccd", "data strings"},
        {"language.ccd", "language strings"},
    };
}

void write(const std::filesystem::path& root, bool lower_case) {
    for (const auto& [name, bytes] : files()) {
        const auto path = root / (lower_case ? zvk_core::ascii_lower(name) : name);
        // Opening a stream makes no folders, and folders that an earlier file made are accepted.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
}

}  // namespace zvk_testing::game_folder
