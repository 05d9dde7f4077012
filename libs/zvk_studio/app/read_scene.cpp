#include "zvk_studio/app/read_scene.hpp"

#include <fmt/format.h>

#include "zvk_core/files.hpp"

namespace zvk_studio::app {

namespace {

// Scene files are hand-sized; a larger file is not a scene.
constexpr std::uint64_t max_scene_bytes = 64ull << 20;

}  // namespace

tl::expected<zvk_hud::Scene, std::string> read_scene(const std::filesystem::path& path) {
    auto bytes = zvk_core::read_regular_file(path, max_scene_bytes);
    if (!bytes)
        return tl::unexpected(fmt::format("{}: {}", path.string(), bytes.error().text()));
    auto scene = zvk_hud::Scene::from_ron(std::string(bytes->begin(), bytes->end()));
    if (!scene)
        return tl::unexpected(fmt::format("{}: {}", path.string(), scene.error()));
    return std::move(*scene);
}

}  // namespace zvk_studio::app
