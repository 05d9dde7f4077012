#pragma once
// Screen layouts: what a pack changes on one front-end layer (objects moved,
// scaled, hidden, pinned, retexted or repictured) and the pictures it adds,
// with their text form in a pack's `screens` folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace zvk_frontend::layouts {

// The pin of one axis on a screen wider or taller than the centred 4:3 picture.
struct Edge {
    enum class Kind : std::uint8_t { None, Start, End, At, Stretch };
    Kind kind = Kind::None;
    float at = 0;  // for At: 0 is the Start position, 1 the End position

    static Edge none() { return {}; }
    static Edge start() { return {Kind::Start, 0}; }
    static Edge end() { return {Kind::End, 0}; }
    static Edge fraction(float f) { return {Kind::At, f}; }
    static Edge stretch() { return {Kind::Stretch, 0}; }

    bool operator==(const Edge& o) const { return kind == o.kind && (kind != Kind::At || at == o.at); }
};

struct ObjectLayout {
    std::uint32_t id = 0;
    std::string note{};
    std::pair<float, float> offset{0, 0};
    bool hidden = false;
    float scale = 1.0f;
    std::optional<std::string> text{};
    std::optional<std::string> image{};
    Edge pin_x{};
    Edge pin_y{};

    // A note alone changes nothing, so it doesn't count.
    bool is_empty() const;
    bool operator==(const ObjectLayout&) const = default;
};

struct AddLayout {
    std::string name;
    std::string image;
    std::pair<float, float> pos{0, 0};
    std::pair<std::uint16_t, std::uint16_t> size{0, 0};
    std::uint32_t parent = 0;
    std::uint32_t order = 0;
    std::uint32_t animate = 0;

    // The added object's id in its layer: the name hash of `name`.
    std::uint32_t id() const;
    bool operator==(const AddLayout&) const = default;
};

struct LayerLayout {
    std::string layer;
    std::uint32_t hash = 0;
    std::vector<ObjectLayout> objects;
    std::vector<AddLayout> adds;

    const ObjectLayout* object(std::uint32_t id) const;
    // Appends a default layout of `id` when there is none.
    ObjectLayout& object_mut(std::uint32_t id);
    // Drops empty object layouts and orders the rest by id, stably.
    void tidy();

    // The layout file's content, pretty-printed with the defaults left out.
    std::string to_ron() const;
    // Every field optional, other fields ignored; a zero `hash` becomes the
    // name hash of `layer`. The error is the reader's message with its place.
    static tl::expected<LayerLayout, std::string> from_ron(std::string_view text);

    bool operator==(const LayerLayout&) const = default;
};

// The layer's name from its path in the screen flow: the last part without
// its extension.
std::string layer_stem(std::string_view path);
// A layer name made safe as a file name: all but ASCII letters, digits and
// "-" become "_", one per character.
std::string file_stem(std::string_view text);
// The layout file's name in a screens folder: "{file_stem(layer)}.ron", or
// "layer.ron" for an empty stem.
std::string file_name(std::string_view layer);
// A reference to a picture in the pack's images folder.
bool is_pack_image(std::string_view reference);
// A pack-picture reference that would leave the images folder: an absolute
// path or one with a ".." part.
bool leaves_images(std::string_view reference);
// What the disc assets are asked for: "res:" and "crop:" references as they
// are, pack pictures inside `images`, anything else as a game-data path.
std::string image_spec(const std::filesystem::path& images, std::string_view reference);

}  // namespace zvk_frontend::layouts
