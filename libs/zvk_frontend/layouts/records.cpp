/*
 * Holds the rules of the layout records and of the names around them. is_empty decides which
 * object layouts matter, and both tidy and the code that applies layouts rely on it. The free
 * functions turn layer paths into file names and sort picture references into pack images,
 * prefixed references and game-data paths. They work on the text alone and do not touch the disk.
 */
#include "zvk_frontend/layouts/records.hpp"

#include <algorithm>

#include "zvk_assets/vfs.hpp"
#include "zvk_formats/name_hash.hpp"

namespace zvk_frontend::layouts {

// A field that changes the object has to be tested here, or tidy would drop a layout that sets
// nothing else. Text and image count by being present, so an empty text is still a change.
bool ObjectLayout::is_empty() const {
    return !hidden && scale == 1.0f && offset.first == 0 && offset.second == 0 && pin_x.kind == Edge::Kind::None &&
           pin_y.kind == Edge::Kind::None && !text && !image;
}

std::uint32_t AddLayout::id() const { return zvk_formats::flow::name_hash(name); }

const ObjectLayout* LayerLayout::object(std::uint32_t id) const {
    for (const ObjectLayout& o : objects)
        if (o.id == id) return &o;
    return nullptr;
}

// The reference lasts until `objects` next grows or is tidied, so a second call that appends can
// leave the first result dangling. With duplicate ids the first one is returned.
ObjectLayout& LayerLayout::object_mut(std::uint32_t id) {
    for (ObjectLayout& o : objects)
        if (o.id == id) return o;
    ObjectLayout fresh;
    fresh.id = id;
    return objects.emplace_back(std::move(fresh));
}

// Stable order matters when ids repeat: applying goes front to back and the last one wins, so
// sorting must not swap them.
void LayerLayout::tidy() {
    std::erase_if(objects, [](const ObjectLayout& o) { return o.is_empty(); });
    std::stable_sort(objects.begin(), objects.end(),
                     [](const ObjectLayout& a, const ObjectLayout& b) { return a.id < b.id; });
}

// The folder is cut off before the dot is sought, so "a.b/c" gives "c". Only the last extension
// goes: "title.v2.vso" gives "title.v2", and ".hidden" gives an empty stem.
std::string layer_stem(std::string_view path) {
    const auto cut = path.find_last_of("/\\");
    std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
    const auto dot = last.rfind('.');
    if (dot != std::string_view::npos) last = last.substr(0, dot);
    return std::string(last);
}

// Different names can give one stem: "a b" and "a_b" both become "a_b". A lead byte takes its
// continuation bytes with it, so a three-byte character is one "_"; a stray continuation byte gets
// its own.
std::string file_stem(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (keep) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        out.push_back('_');
        // The rest of a character of several bytes adds nothing.
        if (c >= 0xC0) {
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

std::string file_name(std::string_view layer) {
    std::string stem = file_stem(layer);
    if (stem.empty()) stem = "layer";
    return stem + ".ron";
}

// Looks at the ending alone, in either case, so "crop:x.png" passes too. Callers that tell the
// kinds apart must test the prefixes first.
bool is_pack_image(std::string_view reference) {
    if (reference.size() < 4) return false;
    std::string tail(reference.substr(reference.size() - 4));
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return tail == ".png";
}

// Both slashes separate parts on every platform. Parts are compared whole, so "a/../b.png" leaves
// while "..x.png" and "a..b/c.png" stay.
bool leaves_images(std::string_view reference) {
    if (reference.empty()) return false;
    if (reference.front() == '/' || reference.front() == '\\') return true;
    if (std::filesystem::path(std::string(reference)).is_absolute()) return true;
    std::size_t start = 0;
    // `start` may equal the size after a trailing slash; the last part is then empty, which substr
    // allows.
    while (start <= reference.size()) {
        const auto cut = reference.find_first_of("/\\", start);
        const auto end = cut == std::string_view::npos ? reference.size() : cut;
        if (reference.substr(start, end - start) == "..") return true;
        if (cut == std::string_view::npos) break;
        start = cut + 1;
    }
    return false;
}

std::string image_spec(const std::filesystem::path& images, std::string_view reference) {
    if (reference.starts_with("res:") || reference.starts_with("crop:")) return std::string(reference);
    if (is_pack_image(reference)) return (images / std::filesystem::path(std::string(reference))).string();
    return zvk_assets::vfs::normalize(reference);
}

}  // namespace zvk_frontend::layouts
