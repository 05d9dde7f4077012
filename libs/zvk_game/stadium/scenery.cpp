/*
 * Builds a pack's scenery from a stadium folder and scales sky models. The load reads the
 * configuration, lists the ".glb" files in a fixed order, then imports and uploads them one by
 * one, logging failures and carrying on. The place of a file in that order decides whether it
 * becomes the stadium or an extra. The sky scaling is a separate step on models already uploaded,
 * and it changes both the model's transform and the renderer's copy.
 */
#include "zvk_game/stadium/scenery.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "zvk_assets/glb.hpp"
#include "zvk_core/text.hpp"
#include "zvk_game/stadium/look.hpp"

namespace zvk_game::scenery {
namespace {

bool is_ci(const std::filesystem::path& part, std::string_view word) {
    return zvk_core::eq_ignore_ascii_case(part.string(), word);
}

// ".glb" files of the folder, "stadium" first, each group in path order.
std::vector<std::filesystem::path> glb_files(const std::filesystem::path& folder) {
    // A folder that is missing or cannot be opened gives an empty list without an exception or a
    // message.
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return out;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::filesystem::path& path = it->path();
        const std::string ext = path.extension().string();
        if (ext.size() == 4 && is_ci(ext, ".glb")) out.push_back(path);
    }
    // Directory order is unspecified, so sorting makes the result repeatable. For b.glb,
    // STADIUM.glb and a.GLB it gives STADIUM.glb, a.GLB, b.glb: the stem is compared without case,
    // the paths after it with case.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        const bool sa = is_ci(a.stem(), "stadium"), sb = is_ci(b.stem(), "stadium");
        if (sa != sb) return sa;
        return a < b;
    });
    return out;
}

}  // namespace

std::optional<Scenery> load(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                            const zvk_assets::vfs::Vfs& vfs, const std::filesystem::path& folder, std::ostream& log) {
    Scenery out;
    if (auto config = zvk_packs::StadiumConfig::read(folder)) {
        out.config = *config;
    } else {
        // A configuration that cannot be read does not cost the pack its models; loading goes on
        // with fixed values.
        log << config.error().text() << "; the defaults are used\n";
        out.config = zvk_packs::StadiumConfig{.hoops = false, .flags = false, .sky_scale = 6.0f, .far = 8000.0f};
    }
    const auto files = glb_files(folder);
    // The position counts files, not successes. When stadium.glb is first and fails, the next file
    // has position 1 and goes to the extras and not into its place.
    for (std::size_t position = 0; position < files.size(); ++position) {
        const std::string path = files[position].string();
        auto imported = zvk_assets::glb::load_scenery(path);
        if (!imported) {
            log << path << ": " << imported.error().text() << '\n';
            continue;
        }
        // A material without an image is reported but does not stop the upload of the model's
        // other parts.
        for (const std::string& material : imported->report.untextured_materials)
            log << fmt::format("{}: material {} has no embedded image: not drawn\n", path, material);
        auto uploaded = renderer.upload_model(gpu, vfs, imported->model);
        if (!uploaded) {
            log << path << ": " << uploaded.error() << '\n';
            continue;
        }
        renderer.set_lit(gpu, *uploaded, false);
        log << path << ": remastered scenery\n";
        (position == 0 ? out.stadium : out.extras).push_back(std::move(*uploaded));
    }
    // The configuration is dropped too when nothing was uploaded, so a folder with just a
    // configuration gives no scenery.
    if (out.stadium.empty() && out.extras.empty()) return std::nullopt;
    return out;
}

void grow_sky(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, std::span<zvk_render::GpuModel> models,
              float scale) {
    // A pack's configuration is outside data: a scale that is not finite changes nothing.
    if (!std::isfinite(scale) || std::fabs(scale - 1.0f) < std::numeric_limits<float>::epsilon()) return;
    for (zvk_render::GpuModel& model : models) {
        if (!stadium::is_sky(model)) continue;
        // Worked out on a copy, so a model whose result is refused below keeps its old transform
        // in full.
        std::array<float, 16> m = model.transform;
        // The matrix is stored column by column. Rows 0 to 2 of each column are scaled, including
        // the translation in elements 12 to 14, and row 3 is left alone. A sky at x = 5 with scale
        // 2 ends at x = 10 and twice the size. Calls build on each other: scaling by 2 twice gives
        // 4.
        for (std::size_t column = 0; column < 4; ++column)
            for (std::size_t row = 0; row < 3; ++row) m[column * 4 + row] *= scale;
        // A finite scale can still overflow a float when multiplied; such a model is skipped and
        // the loop goes on to the next.
        if (!std::all_of(m.begin(), m.end(), [](float v) { return std::isfinite(v); })) continue;
        model.transform = m;
        renderer.set_transform(gpu, model, m);
    }
}

}  // namespace zvk_game::scenery
