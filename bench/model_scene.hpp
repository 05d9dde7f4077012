#pragma once
// The renderer benchmarks' scene: 200 models of 2,000 triangles in six
// layers, the last two blended, before a camera that sees them all.

#include <optional>
#include <vector>

#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_render/renderer.hpp"

namespace zvk_bench {

struct ModelScene {
    zvk_testing::TempDir dir;
    std::optional<zvk_assets::vfs::Vfs> data;
    std::vector<zvk_render::GpuModel> uploaded;
    std::vector<const zvk_render::GpuModel*> list;

    // Uploaded through `renderer`.
    explicit ModelScene(zvk_render::Renderer& renderer);
};

inline const zvk_render::Camera scene_camera{{0, 0, -14}, {0, 0, 0}, {0, 1, 0}, 1.0f, 0.5f, 100.0f};

}  // namespace zvk_bench
