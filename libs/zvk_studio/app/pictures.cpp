// Background pictures and dropped files.

#include <utility>

#include <fmt/format.h>

#include "zvk_assets/glb.hpp"
#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"
#include "zvk_studio/app/editor.hpp"
#include "zvk_studio/app/read_scene.hpp"

namespace zvk_studio::app {

namespace fs = std::filesystem;

namespace {

// Above any picture of at most 8192 pixels a side that a PNG or JPEG holds
// in practice; a larger file is not read.
constexpr std::uint64_t max_picture_bytes = 512ull << 20;

// Works on the path's native bytes, so that a name is shown or stored as text even when its bytes
// are not clean UTF-8.
std::string lossy(const fs::path& path) { return zvk_core::utf8_lossy(zvk_core::as_bytes(path.native())); }

}  // namespace

// Every check comes before the first assignment to the background, so a picture that fails changes
// only the status; the old picture, screen size and path stay.
void Editor::load_background(gui::Context& context, const fs::path& path) {
    auto bytes = zvk_core::read_regular_file(path, max_picture_bytes);
    // A file that cannot be read and one that does not decode both leave this empty, so they share
    // one message.
    auto picture = bytes ? zvk_assets::glb::decode_image(*bytes) : std::nullopt;
    if (!picture) {
        status = fmt::format("{}: not a PNG or JPEG", path.string());
        return;
    }
    auto texture = context.load_texture("background", picture->width, picture->height, picture->pixels,
                                        {gui::Filter::Linear, gui::Filter::Linear});
    if (!texture) {
        status = fmt::format("{}: {}", path.string(), texture.error());
        return;
    }
    const std::string file = lossy(path.filename());
    background = Background{std::move(*texture), file, 0.5f};
    // The screen takes the picture's own pixel size, so one picture pixel covers one screen pixel
    // on the canvas.
    screen = {picture->width, picture->height};
    background_path = path.string();
    status = fmt::format("Background {} ({} x {}); the screen is now {} x {}", file, picture->width, picture->height,
                         picture->width, picture->height);
}

// Paths are handled in order and a failure does not stop the rest. Each file overwrites the
// status, so after several the last one's message stands.
void Editor::drop(gui::Context& context, const std::vector<fs::path>& paths) {
    for (const auto& path : paths) {
        // Lowered first, so "X.RON" opens as a scene too; all other extensions, or none, are tried
        // as pictures.
        if (zvk_core::ascii_lower(lossy(path.extension())) != ".ron") {
            load_background(context, path);
            continue;
        }
        auto dropped = read_scene(path);
        if (!dropped) {
            status = dropped.error();
            continue;
        }
        const std::string stem = path.has_stem() ? lossy(path.stem()) : "dropped";
        load(stem, std::move(*dropped));
        // Unsaved until it is saved into the scene folder.
        saved = zvk_hud::Scene{};
        status = fmt::format("Opened {} (Save writes it to {})", path.string(), dir_label());
    }
}

}  // namespace zvk_studio::app
