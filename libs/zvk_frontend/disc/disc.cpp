/*
 * Turns picture references into cache keys and decodes a picture on its first lookup.
 * keyed_texture gets the key, either from the resource tables through resolve or from the text
 * that add_image stored, then cached or cached_image fills the textures map, in which a failed
 * load is kept as none so that it isn't tried or reported again. shown reads that map and loads
 * nothing. drop_texture is the way back: it erases an entry and appends the key to a log that
 * callers follow with a cursor, and set_crops uses it for the crops that changed.
 */
#include "zvk_frontend/disc/disc.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_formats/name_hash.hpp"

namespace zvk_frontend::disc {

namespace {

// Unsigned 32-bit hexadecimal: an optional "+", digits of either case, no
// overflow.
std::optional<std::uint32_t> parse_hex(std::string_view text) {
    // One plus only: "+" alone leaves nothing and is refused, and a second plus isn't a digit.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Tested after each digit, so value fits in 36 bits and can't wrap; "100000000" is refused
        // at its ninth digit, while leading zeros are free.
        if (value > 0xffffffffull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// "res:{script}:{id}" as two numbers; anything else is another form.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_resource(std::string_view text) {
    if (!text.starts_with("res:")) return std::nullopt;
    text.remove_prefix(4);
    // Split at the first colon; a second one would land in the id and fail as a digit.
    // "res:+AB12:3" gives 0xab12 and 3.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto script = parse_hex(text.substr(0, colon));
    const auto id = parse_hex(text.substr(colon + 1));
    if (!script || !id) return std::nullopt;
    return std::pair{*script, *id};
}

bool ends_with_png(std::string_view text) {
    return text.size() >= 4 && zvk_core::eq_ignore_ascii_case(text.substr(text.size() - 4), ".png");
}

// The numbered variant "{stem}.{choice}.png" of a pack picture when it is a
// file: a folder of that name is no picture and must not hide the plain one.
std::string image_variant(const std::string& text, std::uint8_t choice) {
    if (choice == 0 || !ends_with_png(text)) return text;
    // "sign.PNG" with choice 2 becomes "sign.2.png": the extension is lower case whatever the
    // plain one's.
    std::string variant = fmt::format("{}.{}.png", std::string_view(text).substr(0, text.size() - 4), choice);
    std::error_code ec;
    return std::filesystem::is_regular_file(variant, ec) ? variant : text;
}

}  // namespace

Disc::Disc(const zvk_assets::vfs::Vfs& vfs_, zvk_assets::frontend::Resources resources_, Fonts fonts,
           std::optional<zvk_assets::remaster::Remastered> remastered_)
    : vfs(&vfs_),
      resources(std::move(resources_)),
      remastered(std::move(remastered_)),
      bitmap_fonts(std::move(fonts.bitmap)),
      vector_fonts(std::move(fonts.vector)),
      parallelism(std::max(1u, std::thread::hardware_concurrency())) {
    // Built from the member, not from the parameter, which has been moved from. The metrics refer
    // to these fonts, and moving a Disc keeps them in place because a moved std::map hands over
    // its nodes.
    for (const auto& [id, ffn] : bitmap_fonts) bitmap_metrics_.emplace(id, zvk_vrell::layout::FfnMetrics(ffn));
}

Disc Disc::create(const zvk_assets::vfs::Vfs& vfs, zvk_assets::frontend::Resources resources,
                  const FontFiles& font_files, std::optional<zvk_assets::remaster::Remastered> remastered,
                  const zvk_text::FontList* font_list) {
    // Built first, because the next line moves resources away.
    Fonts fonts = build_fonts(font_files, resources, font_list);
    return Disc(vfs, std::move(resources), std::move(fonts), std::move(remastered));
}

std::shared_ptr<Disc> Disc::shared(const zvk_assets::vfs::Vfs& vfs, zvk_assets::frontend::Resources resources,
                                   const FontFiles& font_files,
                                   std::optional<zvk_assets::remaster::Remastered> remastered,
                                   const zvk_text::FontList* font_list) {
    return std::make_shared<Disc>(create(vfs, std::move(resources), font_files, std::move(remastered), font_list));
}

std::optional<std::string> Disc::resolve(std::uint32_t script_key, std::uint32_t resource_id,
                                         std::uint8_t choice) const {
    const auto path = resources.path_in_script(script_key, resource_id, choice,
                                               [this](std::string_view folder) { return loaded.contains(folder); });
    if (!path) return std::nullopt;
    // One spelling per path: "FrontEnd\Menu\Logo.FSH" becomes "frontend/menu/logo.fsh", so
    // references written differently share one cache entry.
    return zvk_assets::vfs::normalize(*path);
}

const std::optional<Shown>& Disc::cached(const std::string& key) const {
    auto it = textures.find(key);
    if (it == textures.end()) it = textures.emplace(key, load_texture(*vfs, replacements(), key)).first;
    return it->second;
}

// An added image's key: a crop, a pack picture or a game texture name.
const std::optional<Shown>& Disc::cached_image(const std::string& key) const {
    if (auto name = crops::name(key)) {
        const auto found = crops.find(*name);
        std::optional<crops::Crop> crop;
        if (found != crops.end()) crop = found->second;
        auto it = textures.find(key);
        // A cached cut matches the crop in force, since set_crops drops the key of each crop it
        // changes.
        if (it != textures.end()) return it->second;
        std::optional<Shown> cut;
        if (crop) {
            const std::string source_name = zvk_assets::vfs::normalize(crop->texture);
            // Loaded directly rather than through cached, so the whole source gets no entry of its
            // own.
            if (auto source = load_texture(*vfs, replacements(), source_name)) {
                // The cut keeps the source's old size: a crop of a 64 x 32 texture is still
                // measured as 64 x 32.
                cut = Shown{crop->apply(source->texture, source->old_size), source->aspect, source->old_size, true};
            } else {
                fmt::print(stderr, "crop {}: no texture {} on the disc; nothing is drawn for it\n", *name, source_name);
            }
        }
        // Also reached with none, silently for an unknown crop and after the line above for a
        // missing source, which is thus printed once. An unknown crop can appear later because
        // set_crops drops this entry.
        return textures.emplace(key, std::move(cut)).first->second;
    }
    auto it = textures.find(key);
    if (it != textures.end()) return it->second;
    // After the crop form, the extension decides: ".png" in either case is a picture file of a
    // pack, the rest a game texture.
    if (ends_with_png(key)) return textures.emplace(key, load_pack_picture(key)).first->second;
    return textures.emplace(key, load_texture(*vfs, replacements(), key)).first->second;
}

std::optional<std::pair<std::string, OldSize>> Disc::keyed_texture(const zvk_vrell::draw::TexRef& tex) const {
    // Name hashes use all 32 bits, so an image id may arrive as a negative number; the cast
    // restores it.
    const auto id = static_cast<std::uint32_t>(tex.id);
    const std::optional<Shown>* entry = nullptr;
    std::string key;
    if (tex.owner != zvk_vrell::draw::kPackImage) {
        auto path = resolve(tex.owner, id, tex.frame);
        // Leaves before the cache is touched, so an unresolved reference adds no entry.
        if (!path) return std::nullopt;
        key = std::move(*path);
        entry = &cached(key);
    } else {
        const auto image = images.find(id);
        if (image == images.end()) return std::nullopt;
        const std::string& text = image->second;
        // Text that starts with "res:" but doesn't parse falls through to the plain names, where
        // it is looked up as written.
        if (const auto res = parse_resource(text)) {
            auto path = resolve(res->first, res->second, tex.frame);
            if (!path) return std::nullopt;
            key = std::move(*path);
        } else {
            key = image_variant(text, tex.frame);
        }
        entry = &cached_image(key);
    }
    if (!*entry) return std::nullopt;
    return std::pair{std::move(key), (*entry)->old_size};
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> Disc::texture(const zvk_vrell::draw::TexRef& tex) const {
    auto found = keyed_texture(tex);
    if (!found) return std::nullopt;
    return found->second;
}

std::optional<OldSize> Disc::texture_at(std::string_view path) const {
    const auto& entry = cached(zvk_assets::vfs::normalize(path));
    if (!entry) return std::nullopt;
    return entry->old_size;
}

const Shown* Disc::shown(std::string_view key) const {
    // The key is compared as it stands, without normalizing. Null means either not looked up yet
    // or cached as none.
    const auto it = textures.find(key);
    if (it == textures.end() || !it->second) return nullptr;
    return &*it->second;
}

void Disc::drop_texture(std::string_view key) {
    if (const auto it = textures.find(key); it != textures.end()) textures.erase(it);
    drop_log.emplace_back(key);
}

std::pair<std::vector<std::string>, std::size_t> Disc::dropped(std::size_t cursor) const {
    std::vector<std::string> keys;
    // With 7 keys logged, cursor 4 gives the last three and 7; a cursor past the end gives no keys
    // and 7.
    if (cursor < drop_log.size()) keys.assign(drop_log.begin() + static_cast<std::ptrdiff_t>(cursor), drop_log.end());
    return {std::move(keys), drop_log.size()};
}

std::uint32_t Disc::add_image(std::string_view reference) {
    const std::uint32_t id = zvk_formats::flow::name_hash(reference);
    images.insert_or_assign(id, std::string(reference));
    return id;
}

void Disc::set_crops(const crops::CropMap& map) {
    std::vector<std::string> changed;
    const auto differs = [](const crops::CropMap& in, const std::string& name, const crops::Crop& crop) {
        const auto other = in.find(name);
        return other == in.end() || other->second != crop;
    };
    // This pass finds removed and altered crops, the next one added and altered ones, so an
    // altered crop is listed twice. The second drop erases nothing but logs the key again.
    for (const auto& [name, crop] : crops)
        if (differs(map, name, crop)) changed.push_back(name);
    for (const auto& [name, crop] : map)
        if (differs(crops, name, crop)) changed.push_back(name);
    if (changed.empty()) return;
    crops = map;
    // The list holds copies of the names, because the assignment above replaced the old map's
    // strings.
    for (const std::string& name : changed) drop_texture(crops::spec(name));
}

std::string Disc::resource_spec(std::uint32_t script_key, std::uint32_t resource_id) {
    return fmt::format("res:{:08x}:{:08x}", script_key, resource_id);
}

const zvk_formats::ffn::Ffn* Disc::bitmap_font(std::uint32_t id) const {
    const auto it = bitmap_fonts.find(id);
    return it == bitmap_fonts.end() ? nullptr : &it->second;
}

const VectorFont* Disc::vector_font(std::uint32_t id) const {
    const auto it = vector_fonts.find(id);
    return it == vector_fonts.end() ? nullptr : &it->second;
}

void Disc::set_screen(std::uint32_t width, std::uint32_t height) {
    for (auto& [id, font] : vector_fonts) font.font.set_screen(width, height);
}

const zvk_vrell::layout::Metrics* Disc::font(std::uint32_t id) const {
    // A vector font takes the place of a bitmap font with the same id.
    if (const auto* v = vector_font(id)) return v;
    const auto it = bitmap_metrics_.find(id);
    return it == bitmap_metrics_.end() ? nullptr : &it->second;
}

void Disc::refresh_choices(
    const std::function<std::optional<std::uint32_t>(std::uint64_t, std::uint32_t)>& choose) {
    // Only the number types change: the script index widens to 64 bits, the choice to size_t, and
    // none stays none.
    resources.refresh_choices([&](std::uint32_t script_index, std::uint32_t choice_key) -> std::optional<std::size_t> {
        const auto chosen = choose(script_index, choice_key);
        if (!chosen) return std::nullopt;
        return std::size_t{*chosen};
    });
}

}  // namespace zvk_frontend::disc
