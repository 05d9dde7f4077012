/*
 * Copies layer layouts into the maps a front end draws from, keyed by layer hash and object id.
 * apply_layers empties the maps, walks the layouts in order, turns text into UTF-16 and picture
 * references into disc image handles, and then has the host sync its additions. Because nothing
 * survives from the previous call, the caller passes the full set of layouts each time.
 */
#include "zvk_frontend/layouts/apply.hpp"

#include <system_error>

#include "zvk_core/utf8_decode.hpp"
#include "zvk_frontend/crops/crop.hpp"
#include "zvk_frontend/layouts/store.hpp"

namespace zvk_frontend::layouts {
namespace {

namespace fs = std::filesystem;
using zvk_vrell::draw::Adjust;

// The enum's order is the number the host receives, None 0 to Stretch 4, so reordering Edge::Kind
// changes what is sent.
std::uint32_t pin_code(const Edge& e) { return static_cast<std::uint32_t>(e.kind); }

// Bad UTF-8 becomes U+FFFD instead of failing the layout. Characters above U+FFFF take two units:
// U+1F600 less 0x10000 is 0xF600, which gives 0xD83D and 0xDE00. The loop moves on by step.length,
// so that must be at least 1 for bad bytes too.
zvk_vrell::text::Units utf16(std::string_view text) {
    zvk_vrell::text::Units out;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto step = zvk_core::decode_utf8_step(text, pos);
        pos += step.length;
        char32_t c = step.valid ? step.value : U'\uFFFD';
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<std::uint16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<std::uint16_t>(c));
        }
    }
    return out;
}

// Crop names are tested first, since a crop reference may itself end in ".png". The error_code
// form makes an unreadable path count as no file instead of throwing. References of other kinds
// pass untested.
bool kept(std::string_view reference, const fs::path& images, const crops::CropMap& crop_map) {
    if (auto name = crops::name(reference)) return crop_map.contains(*name);
    if (is_pack_image(reference)) {
        std::error_code ec;
        return fs::is_regular_file(images / fs::path(std::string(reference)), ec);
    }
    return true;
}

}  // namespace

void apply_layers(std::span<const LayerLayout> layers, const fs::path& images, const crops::CropMap& crop_map,
                  zvk_vrell::frontend::FrontEnd& host, disc::Disc& disc) {
    disc.set_crops(crop_map);
    host.adjustments.clear();
    host.overrides.clear();
    host.images.clear();
    host.additions.clear();
    for (const LayerLayout& l : layers) {
        for (const ObjectLayout& o : l.objects) {
            if (o.is_empty()) continue;
            const zvk_vrell::frontend::ObjectKey key{l.hash, o.id};
            // Text or a picture alone makes no adjustment entry. A later layout replaces the whole
            // Adjust and does not merge its fields, but one that sets just text leaves an earlier
            // adjustment in place.
            if (o.hidden || o.scale != 1.0f || o.offset.first != 0 || o.offset.second != 0 ||
                o.pin_x.kind != Edge::Kind::None || o.pin_y.kind != Edge::Kind::None) {
                Adjust a;
                a.pin_x = pin_code(o.pin_x);
                a.fx = o.pin_x.at;
                a.pin_y = pin_code(o.pin_y);
                a.fy = o.pin_y.at;
                a.offset = {o.offset.first, o.offset.second};
                a.scale = o.scale;
                a.hidden = o.hidden;
                host.adjustments.insert_or_assign(key, a);
            }
            if (o.text) host.overrides.insert_or_assign(key, utf16(*o.text));
            if (o.image && kept(*o.image, images, crop_map))
                host.images.insert_or_assign(key, disc.add_image(image_spec(images, *o.image)));
        }
        // A layout without additions leaves an earlier list for the same hash alone. One with
        // additions replaces that list whole, even when none of its pictures is kept.
        if (l.adds.empty()) continue;
        std::vector<zvk_vrell::frontend::SpriteAdd> adds;
        for (const AddLayout& a : l.adds) {
            if (!kept(a.image, images, crop_map)) continue;
            zvk_vrell::frontend::SpriteAdd s;
            s.pos = {a.pos.first, a.pos.second};
            s.id = a.id();
            s.image = disc.add_image(image_spec(images, a.image));
            s.size = {a.size.first, a.size.second};
            s.parent = a.parent;
            s.order = a.order;
            s.animate = a.animate;
            adds.push_back(s);
        }
        host.additions.insert_or_assign(l.hash, std::move(adds));
    }
    // Comes last, so that the host syncs from the finished map.
    host.sync_additions();
}

void Layouts::apply(zvk_vrell::frontend::FrontEnd& host, disc::Disc& disc) const {
    apply_layers(layers, images_dir(), crops, host, disc);
}

}  // namespace zvk_frontend::layouts
