#pragma once
// The Movies tab: HD replacement movies as "movies/<movie>.mp4" in the pack.

#include <cstdint>
#include <filesystem>
#include <string>

#include "zvk_studio/packs/pack_editor.hpp"

namespace gui {
class Context;
}

namespace zvk_studio::packs {

// "{movie}.mp4 ({:.0} MB)", megabytes of 1,000,000 bytes.
std::string movie_line(const std::string& movie, std::uint64_t bytes);

// The tab's body, drawn while a pack is open; it works on the folder
// directly and scans the pack again after every add and removal.
void movies(gui::Context& context, PackEditor& editor, const std::filesystem::path& pack_folder);

}  // namespace zvk_studio::packs
