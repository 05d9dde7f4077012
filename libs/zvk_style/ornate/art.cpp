/*
 * Reads a folder of named PNG files into GPU textures and answers lookups by name. Loading walks
 * the fixed name table; each file is read whole, decoded, shrunk to its group's limit and
 * uploaded, and a name that fails any step has no entry. Lookups and the frame check therefore
 * treat a missing file, a bad picture and a refused upload alike.
 */
#include "zvk_style/ornate/art.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "zvk_core/cast.hpp"

namespace zvk_style::ornate {

// The map in Art keys its entries by these views, which stay valid because they point at string
// literals.
const std::array<std::string_view, 45> art_names = {
    "backdrop",       "hero",           "parchment",       "parchment_nosketch", "panel",
    "corner",         "corner_simple",  "gold_line",       "tab_selected",       "icon_play",
    "icon_online",    "icon_wifi1",     "icon_wifi2",      "icon_wifi3",         "icon_no_wifi",
    "icon_packs",     "icon_settings",  "icon_saves",      "icon_news",          "icon_profile",
    "icon_install",   "icon_notes",     "icon_up",         "icon_down",          "icon_delete",
    "icon_plus",      "icon_folder",    "icon_download",   "icon_refresh",       "icon_left",
    "icon_right",     "icon_play_arrow", "flag_australia", "flag_bulgaria",      "flag_england",
    "flag_france",    "flag_germany",   "flag_carrowmont", "flag_dunwhistle",    "flag_japan",
    "flag_nordic",    "flag_pelgrave",  "flag_vaskmere",   "flag_spain",         "flag_usa",
};

namespace {

// Far beyond any picture the decoder accepts (64 MiB decoded): a larger
// file is taken as empty, not a PNG this reads, without reading it.
constexpr std::streamoff largest_file = 256ll << 20;

// Nullopt means absent or unreadable and is passed over silently by load, while an empty vector
// goes on to the decoder and so ends in a message.
std::optional<std::vector<std::uint8_t>> read_whole(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    // The file was opened at its end, so this position is its size.
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    if (size > largest_file) return std::vector<std::uint8_t>{};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
    return bytes;
}

}  // namespace

std::uint32_t largest_side(std::string_view name, std::uint32_t gpu_side) {
    if (name.starts_with("icon_")) return 128;
    if (name.starts_with("flag_")) return 256;
    // A limit below 256 is raised to 256, so a gpu_side of 0 still gives 256.
    return std::max<std::uint32_t>(gpu_side, 256);
}

Picture shrink_to(Picture picture, std::uint32_t side) {
    const std::uint64_t w = picture.width;
    const std::uint64_t h = picture.height;
    // Past this line the longer side exceeds the limit, so the scale is below 1 and its divisor is
    // not zero.
    if (w <= side && h <= side) return picture;
    const float s = static_cast<float>(side) / static_cast<float>(std::max(w, h));
    // A thin picture could round to nothing: 5 x 1000 with a limit of 100 scales to 0.5 x 100, and
    // the width is raised to 1.
    const std::uint64_t nw = std::max<std::uint64_t>(zvk_core::saturating_cast<std::uint64_t>(float(w) * s), 1);
    const std::uint64_t nh = std::max<std::uint64_t>(zvk_core::saturating_cast<std::uint64_t>(float(h) * s), 1);
    Picture out{std::vector<std::uint8_t>(nw * nh * 4), static_cast<std::uint32_t>(nw), static_cast<std::uint32_t>(nh)};
    for (std::uint64_t y = 0; y < nh; ++y) {
        const std::uint64_t y0 = y * h / nh;
        const std::uint64_t y1 = std::max((y + 1) * h / nh, y0 + 1);
        for (std::uint64_t x = 0; x < nw; ++x) {
            // Integer bounds make neighbouring boxes meet without gap or overlap: 7 columns shrunk
            // to 2 give 0 to 2 and 3 to 6.
            const std::uint64_t x0 = x * w / nw;
            const std::uint64_t x1 = std::max((x + 1) * w / nw, x0 + 1);
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (std::uint64_t sy = y0; sy < y1; ++sy) {
                const std::uint8_t* row = picture.pixels.data() + (sy * w + x0) * 4;
                for (std::uint64_t sx = 0; sx < x1 - x0; ++sx) {
                    for (int c = 0; c < 4; ++c) sum[c] += row[sx * 4 + c];
                }
            }
            const std::uint64_t count = (y1 - y0) * (x1 - x0);
            std::uint8_t* at = out.pixels.data() + (y * nw + x) * 4;
            // The division drops the remainder, and an average of bytes fits a byte.
            for (int c = 0; c < 4; ++c) at[c] = static_cast<std::uint8_t>(sum[c] / count);
        }
    }
    return out;
}

Art Art::load(gui::Context& context, const std::filesystem::path& folder) {
    Art art;
    for (std::string_view name : art_names) {
        const std::filesystem::path path = folder / (std::string(name) + ".png");
        auto bytes = read_whole(path);
        if (!bytes) continue;
        auto picture = decode_png(*bytes);
        if (!picture) {
            fmt::print(stderr, "{}: not a PNG this reads\n", path.string());
            continue;
        }
        *picture = shrink_to(std::move(*picture), largest_side(name, context.max_texture_side()));
        gui::TextureOptions options;
        options.mipmaps = true;
        if (name == "gold_line") options.wrap = gui::Wrap::Repeat;
        auto texture = context.load_texture(fmt::format("art {}", name), picture->width, picture->height,
                                            picture->pixels, options);
        // A refused upload is left out without a message.
        if (texture) art.textures_.emplace(name, std::move(*texture));
    }
    return art;
}

std::optional<gui::TextureHandle> Art::get(std::string_view name) const {
    auto at = textures_.find(name);
    if (at == textures_.end()) return std::nullopt;
    return at->second;
}

std::string_view corner_name(FrameKind kind) { return kind.simple ? "corner_simple" : "corner"; }

// Both the corner of that kind and the gold line must have loaded.
bool has_frame(const Art& art, FrameKind kind) { return art.get(corner_name(kind)) && art.get("gold_line"); }

}  // namespace zvk_style::ornate
