/*
 * Collects the texture names that the stadium's three models and the hoop model use, then goes
 * through them in order, giving each a PNG name, keeping a file already there or encoding the
 * first level of the texture. The list is built up along the way and written last, so it names
 * only textures that have a picture. A texture that cannot be read is reported and skipped, while
 * a failed write ends the run.
 */
#include "zvk_game/textures/textures.hpp"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "zvk_assets/model.hpp"
#include "zvk_assets/png_encode.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"
#include "zvk_game/program/fail.hpp"

namespace zvk_game::textures {
namespace fs = std::filesystem;

namespace {

// The temporary file is the whole path with ".part" added, such as grass.png.part beside
// grass.png, so a leftover one is not mistaken for a painted PNG on the next run.
zvk_core::Result<void, std::string> write(const fs::path& path, std::span<const std::uint8_t> bytes) {
    fs::path temp = path;
    temp += ".part";
    if (auto written = zvk_core::write_atomic(path, temp, bytes); !written)
        return tl::make_unexpected(fmt::format("{}: {}", path.string(), written.error().text()));
    return {};
}

}  // namespace

std::string png_name(std::string_view texture) {
    std::string_view base = texture.substr(texture.rfind('/') == std::string_view::npos ? 0 : texture.rfind('/') + 1);
    while (base.ends_with(".fsh")) base.remove_suffix(4);
    // Only the comparison is in lower case, the name keeps its letters: "a/b/LM_Stand.fsh" gives
    // "lightmaps/LM_Stand.png". A base shorter than three letters is compared as it is.
    if (zvk_core::ascii_lower(base.substr(0, 3)) == "lm_") return fmt::format("lightmaps/{}.png", base);
    return fmt::format("{}.png", base);
}

void textures(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    const std::string stadium = args.stadium.value_or("england");
    const fs::path out = args.out ? fs::path(*args.out) : fs::path("work/textures") / stadium;
    const std::string gfx = fmt::format("stadium/{}/gfx", stadium);
    const auto index = zvk_assets::texture::TextureIndex::build(vfs);

    // The set drops textures that several models share, and its order decides both the order of
    // the list and which of two textures gets a disputed PNG name.
    std::set<std::string> names;  // byte order
    for (const std::string& model_name : {gfx + "/sky.fpm", gfx + "/stadium.fpm", gfx + "/crowdbox.fpm",
                                          std::string("stadium/hoopnorm/gfx/singlehoop.fpm")}) {
        // A model the data lacks is passed over, but one that exists and does not load ends the
        // run.
        if (!vfs.exists(model_name)) continue;
        auto model = zvk_assets::model::load(vfs, index, model_name);
        if (!model) fail(model.error());
        for (const auto& material : model->materials) {
            if (material.texture) names.insert(*material.texture);
            // A material's stage can name further banks beyond its own texture; empty places among
            // them are skipped.
            if (auto stage = index.stage(material.name, model_name)) {
                for (const auto& bank : stage->banks) {
                    if (bank) names.insert(*bank);
                }
            }
        }
    }
    if (names.empty()) fail(fmt::format("{}: no stadium models", gfx));

    std::string list =
        fmt::format("# The textures of stadium/{} (`zvk-game textures`): each PNG here is drawn in its texture's place.\n"
                    "# Lightmaps (lightmaps/) are drawn over their base as twice the base times the lightmap: mid grey (128)\n"
                    "# leaves the base as it is, darker shades it, lighter brightens it.\n",
                    stadium);
    std::map<std::string, std::string> taken;  // PNG name -> the texture that has it
    std::size_t written = 0;
    std::size_t kept = 0;
    for (const std::string& name : names) {
        const std::string png = png_name(name);
        // Two textures cannot share one picture: the second would draw the first's.
        if (auto [at, fresh] = taken.emplace(png, name); !fresh) {
            // emplace leaves the earlier entry alone, so at->second is the texture that came
            // first.
            fmt::print(stderr, "{}: its PNG name {} is taken by {}\n", name, png, at->second);
            continue;
        }
        const fs::path path = out / png;
        std::error_code ec;
        // With the error code this does not throw; a path that cannot be examined counts as not
        // there.
        if (fs::is_regular_file(path, ec)) {
            ++kept;
        } else {
            auto texture = zvk_assets::texture::load(vfs, name);
            if (!texture || texture->levels.empty()) {
                fmt::print(stderr, "{}: {}\n", name, texture ? std::string("it has no picture") : texture.error().text());
                continue;
            }
            auto bytes = zvk_assets::png::encode_rgba(texture->width, texture->height, texture->levels[0]);
            if (!bytes) fail(fmt::format("{}: {}", path.string(), bytes.error()));
            fs::create_directories(path.parent_path(), ec);
            if (ec) fail(fmt::format("{}: {}", path.string(), ec.message()));
            if (auto saved = write(path, *bytes); !saved) fail(saved.error());
            ++written;
        }
        // Reached for kept and newly written pictures alike, so a second run lists the same
        // textures.
        list += fmt::format("{} = {}\n", png, name);
    }
    const fs::path list_path = out / "textures.txt";
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) fail(fmt::format("{}: {}", list_path.string(), ec.message()));
    if (auto saved = write(list_path, zvk_core::as_bytes(list)); !saved) fail(saved.error());
    // The first number counts the skipped textures too, so it can exceed written plus kept.
    fmt::print(stderr, "{} textures of {}: {} written, {} kept as painted; the list is {}\n", names.size(), gfx, written,
               kept, list_path.string());
}

}  // namespace zvk_game::textures
