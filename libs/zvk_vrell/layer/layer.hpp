#pragma once
// Layers and the objects of their trees, as one script's layer data builds
// them. The host owns one list of each for the whole front end; layers and
// objects refer to each other by index into those lists, and indices stay
// valid for the life of the front end. Main thread only.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zvk_formats/vso_records.hpp"
#include "zvk_vrell/wipe.hpp"

namespace zvk_vrell::layer {

// The one-byte kind codes of objects; `None` is no kind.
struct Kind {
    static constexpr std::uint8_t Null = 0, Menu = 1, Sprite = 2, Text = 3, Camera = 4, Model = 5, Puppet = 6,
                                  AnimatedSprite = 7, Particles = 8, Card = 9, Slider = 10, PageMenu = 11,
                                  None = 255;

    static std::uint8_t from_tag(std::span<const std::uint8_t> tag);
    static std::uint8_t from_tag(std::string_view tag);
    // As the kind prints in diagnostics ("Sprite"); the number for codes
    // without a kind.
    static std::string name(std::uint8_t code);
    // A value and a kind as a tuple of the two: "(5, Sprite)".
    static std::string pair(std::uint32_t value, std::uint8_t code);
};

// Object handles as the scripts see them.
inline std::uint32_t handle(std::size_t index) { return 0x20000000u + 64u * static_cast<std::uint32_t>(index); }

// Numbered value slots: a missing slot reads as 0. A small sorted list,
// since objects hold a few dozen slots that are read every frame.
class Slots {
public:
    std::uint32_t get(std::uint16_t n) const {
        auto it = find(n);
        return it != items_.end() && it->first == n ? it->second : 0;
    }
    void set(std::uint16_t n, std::uint32_t v) {
        auto it = find(n);
        if (it != items_.end() && it->first == n) {
            it->second = v;
        } else {
            items_.insert(it, {n, v});
        }
    }
    bool has(std::uint16_t n) const {
        auto it = find(n);
        return it != items_.end() && it->first == n;
    }
    const std::vector<std::pair<std::uint16_t, std::uint32_t>>& items() const { return items_; }

private:
    using Items = std::vector<std::pair<std::uint16_t, std::uint32_t>>;
    static bool before(const Items::value_type& item, std::uint16_t n) { return item.first < n; }
    Items::const_iterator find(std::uint16_t n) const { return std::lower_bound(items_.begin(), items_.end(), n, before); }
    Items::iterator find(std::uint16_t n) { return std::lower_bound(items_.begin(), items_.end(), n, before); }
    Items items_;
};

struct UserData {
    std::uint32_t tag = 0;
    std::uint32_t addr = 0;  // where the store callback placed the words
    std::uint32_t len = 0;   // in bytes
    bool operator==(const UserData&) const = default;
};

// One running action of an object.
struct Action {
    // The creating native's description: kind (0 alpha, 1 colour, 2
    // position, 3 size, 4 timer, 5 spline, 6 sprite animation), three
    // one-byte options and three parameters.
    std::uint8_t kind = 0;
    std::array<std::uint8_t, 3> options{};
    std::array<std::uint32_t, 3> params{};
    std::uint32_t id = 0;  // 0 = none
    std::uint32_t elapsed = 0;
    std::uint32_t frames = 0;
    std::array<float, 4> from{};
    std::array<float, 4> to{};
    std::uint32_t done_callback = 0;  // name key, 0 = none
};

struct Object {
    std::optional<std::size_t> parent;
    std::vector<UserData> user_data;
    std::vector<std::uint32_t> data;
    std::vector<std::size_t> children;
    std::vector<Action> actions;
    std::vector<std::uint32_t> program;  // the animated-sprite program
    std::size_t layer = 0;
    std::array<float, 4> position{};
    std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<std::uint32_t, 12> handlers{};  // by event number, 0 = none
    Slots slots;
    std::array<std::int16_t, 8> strings{-1, -1, -1, -1, -1, -1, -1, -1};
    std::uint32_t layer_hash = 0;
    std::uint32_t id = 0;
    std::uint32_t flags = 0;
    std::array<float, 3> rotation{};
    std::uint32_t extra = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t kind = Kind::Null;

    std::uint32_t slot(std::uint16_t n) const { return slots.get(n); }
    void set_slot(std::uint16_t n, std::uint32_t v) { slots.set(n, v); }
    float slot_f32(std::uint16_t n) const;
    void set_slot_f32(std::uint16_t n, float v);
};

struct Layer {
    std::optional<std::size_t> screen;
    std::string name;  // of the script it was built from
    std::vector<std::size_t> objects;  // in build order
    std::vector<std::size_t> roots;
    wipe::LayerWipe wipe;
    std::size_t script = 0;
    std::uint32_t hash = 0;
    std::uint32_t uses = 1;
    bool active = true;
};

// Places user-data words where the scripts can read them; returns their
// address.
using Store = std::function<std::uint32_t(std::span<const std::uint32_t>)>;

// Builds the objects of one list of layer records into `objects` (and their
// indices into `layer_objects`); returns the indices of the objects built
// from the list's own object records. Chunks at this level and records of
// no kind (with everything under them) are skipped.
std::vector<std::size_t> build(std::span<const zvk_formats::vso::Layer> records, std::size_t layer,
                               std::optional<std::size_t> parent, std::vector<Object>& objects,
                               std::vector<std::size_t>& layer_objects, const Store& store);

// Runs an animated sprite's program for one frame: at most 65,536
// instructions, state in the object's slots.
void animate(Object& object);

}  // namespace zvk_vrell::layer
