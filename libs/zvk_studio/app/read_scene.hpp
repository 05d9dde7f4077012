#pragma once
// A scene file read whole and parsed, or "{path}: {why}" ready for the
// status line.

#include <filesystem>
#include <string>

#include <tl/expected.hpp>

#include "zvk_hud/scene.hpp"

namespace zvk_studio::app {

tl::expected<zvk_hud::Scene, std::string> read_scene(const std::filesystem::path& path);

}  // namespace zvk_studio::app
