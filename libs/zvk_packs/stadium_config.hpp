#pragma once
// A pack stadium's configuration, "stadium.ron" in the stadium's folder
// beside its scenery: what of the game's own stadium is still drawn, and
// how the sky and the view reach around the scenery.

#include <filesystem>
#include <string>

#include "zvk_packs/error.hpp"

namespace zvk_packs {

struct StadiumConfig {
    bool hoops = false;  // the game's own hoops drawn as well
    bool flags = false;  // the game's own flags drawn as well
    float sky_scale = 6.0f;
    float far = 8000.0f;  // far distance of the view

    // "stadium.ron" in `folder`; a missing file gives the defaults. Errors
    // are "{file}: {reason}".
    static Result<StadiumConfig> read(const std::filesystem::path& folder);

    // Replaces "stadium.ron" in `folder`, which must exist.
    Result<void> write(const std::filesystem::path& folder) const;

    // The pretty text of "stadium.ron", ending in a line feed.
    std::string to_text() const;

    bool operator==(const StadiumConfig&) const = default;
};

}  // namespace zvk_packs
