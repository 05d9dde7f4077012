/*
 * Builds 200 flat grids, uploads each as a model of its own and keeps pointers to them as a draw
 * list. The layer cycles with the index, so neighbours in the list never share one and the
 * renderer gets them out of layer order.
 */
#include "bench/model_scene.hpp"

#include "bench/shared_gpu.hpp"
#include "testing/model_builder.hpp"

namespace zvk_bench {
namespace {

namespace models = zvk_testing::models;

// A grid of 25 x 40 quads (2,000 triangles) facing the camera.
zvk_assets::model::Mesh grid(float x0, float y0, float size) {
    zvk_assets::model::Mesh mesh;
    const int across = 25, down = 40;
    for (int y = 0; y <= down; ++y) {
        // Both bounds are inclusive: 25 x 40 quads need 26 x 41 = 1,066 corners, shared between
        // neighbours.
        for (int x = 0; x <= across; ++x) {
            mesh.positions.push_back({x0 + size * x / across, y0 + size * y / down, 0});
            mesh.uvs.push_back({float(x) / across, float(y) / down});
        }
    }
    mesh.normals = std::vector<zvk_assets::model::Vec3>(mesh.positions.size(), {0, 0, -1});
    for (int y = 0; y < down; ++y) {
        for (int x = 0; x < across; ++x) {
            // For x = 2, y = 1, a is 28 and b, one row further, is 54: the triangles are 28, 54,
            // 55 and 28, 55, 29.
            const auto a = static_cast<std::uint32_t>(y * (across + 1) + x);
            const std::uint32_t b = a + across + 1;
            mesh.indices.insert(mesh.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    }
    return mesh;
}

}  // namespace

ModelScene::ModelScene(zvk_render::Renderer& renderer) {
    zvk_render::Gpu& gpu = shared_gpu();
    data = std::move(*zvk_assets::vfs::Vfs::open(dir.path()));
    for (int i = 0; i < 200; ++i) {
        const auto layer = static_cast<std::uint8_t>(i % 6);
        const bool alpha = layer >= 4;
        auto model = models::model("m", {models::old_material("m", std::nullopt, alpha ? 2 : 1, layer, false, !alpha)},
                                   {grid(-10.0f + float(i % 20), -5.0f + float(i / 20), 1.5f)});
        uploaded.push_back(std::move(*renderer.upload_model(gpu, *data, model)));
    }
    // Pointers are taken only after the last push_back, as a vector that grows moves its elements.
    for (const zvk_render::GpuModel& m : uploaded) list.push_back(&m);
}

}  // namespace zvk_bench
