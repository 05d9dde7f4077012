#pragma once
// The front-end draw list: a plain description of one front-end frame that
// the painter, the screen editor and the frame blending read. Entries are
// fixed-size records (a puppet owns a copy of its pose, a wipe its masks),
// so a whole list is cheap to copy. Built and read on the main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "zvk_anim/pose.hpp"
#include "zvk_vrell/layout.hpp"
#include "zvk_vrell/wipe.hpp"

namespace zvk_vrell::layer {
struct Object;
}
namespace zvk_vrell::frontend {
class FrontEnd;
}

namespace zvk_vrell::draw {

using F2 = std::array<float, 2>;
using F3 = std::array<float, 3>;
using F4 = std::array<float, 4>;
using Matrix = std::array<float, 16>;  // column-major

inline constexpr std::uint32_t kPackImage = 0x524D5452;  // "RTMR": a pack layout's image in the object's place

struct TexRef {
    std::int32_t id = 0;
    std::uint32_t owner = 0;  // the layer's name key, or kPackImage
    std::uint8_t frame = 0;
    bool operator==(const TexRef&) const = default;
};

struct Vertex {
    F3 pos{};
    std::uint32_t uv = 0;  // u in the low half, v in the high, 1/4096 of the texture
    std::uint32_t colour = 0;  // ARGB
    bool operator==(const Vertex&) const = default;
};

// Bottom-left, bottom-right, top-left, top-right (top = smaller y).
using Quad = std::array<Vertex, 4>;

struct Region {
    std::uint16_t kind = 0;
    std::uint16_t id = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t w = 512;
    std::uint16_t h = 512;
    bool operator==(const Region&) const = default;
};

inline constexpr std::uint32_t kWiped = 0x4000;      // the layer's wipe fades it
inline constexpr std::uint32_t kUpright = 0x800000;  // sprite drawn as an upright quad
inline constexpr std::uint32_t kSelectedText = 0x10;  // keeps its place when frames blend

struct Sprite {
    F4 pos{};
    F4 colour{};
    std::uint64_t object = 0;
    F2 size{};
    F2 pivot{};
    std::uint32_t id = 0;
    F2 tilt{};
    float angle = 0.0f;
    std::uint32_t order = 0;
    TexRef tex;
    std::uint32_t flags = 0;
    std::uint16_t u = 0;
    std::uint16_t v = 0;
    Region clip;
    std::uint32_t layer = 0;
    std::array<std::uint8_t, 5> mode{};
    bool operator==(const Sprite&) const = default;
};

struct TextRun {
    F4 pos{};
    F4 colour{};
    std::uint64_t object = 0;
    std::int32_t id = 0;
    std::uint32_t font = 0;
    std::uint32_t order = 0;
    std::uint32_t flags = 0;
    std::uint32_t effects = 0;
    Region clip;
    std::uint32_t layer = 0;
    std::uint16_t first = 0;
    std::uint16_t count = 0;
    bool operator==(const TextRun&) const = default;
};

struct Model {
    F4 pos{};
    F4 quat{0, 0, 0, 1};
    std::uint64_t object = 0;
    std::uint32_t id = 0;
    std::uint32_t resource = 0;
    F3 euler{};
    std::uint32_t order = 0;
    std::uint32_t aux = 0;
    Region clip;
    std::uint8_t use_quat = 0;
    bool operator==(const Model&) const = default;

    Matrix world() const;
};

struct Puppet {
    std::optional<zvk_anim::pose::Pose> pose;
    std::uint32_t layer = 0;
    std::uint64_t object = 0;
    F4 pos{};
    F4 quat{0, 0, 0, 1};
    // The root placement the puppet runtime computed (tag and matrix).
    std::uint32_t root_tag = 0;
    Matrix root_matrix{};
    std::uint32_t id = 0;
    Region clip;
    std::uint8_t use_quat = 0;

    // Built from `pos` and `quat` under `use_quat` (tag 1), else the stored root.
    std::pair<std::uint32_t, Matrix> root() const;
};

struct Spark {
    Quad quad{};
    std::uint64_t object = 0;
    TexRef tex;
    std::uint32_t order = 0;
    std::array<std::uint8_t, 5> mode{};
    bool operator==(const Spark&) const = default;
};

struct Xf {
    F2 scale{1, 1};
    F2 offset{0, 0};
    bool is_identity() const { return scale[0] == 1 && scale[1] == 1 && offset[0] == 0 && offset[1] == 0; }
    bool operator==(const Xf&) const = default;
};

struct View {
    F4 eye{};
    F4 up{};
    F4 dir{};
    float fov = 0.0f;
    float fov_y = 0.0f;
    float near = 0.0f;
    float far = 0.0f;
    F2 focus{};
    bool operator==(const View&) const = default;

    static View blend(const View& to, const View& from, float t);
};

struct Adjust;  // fit.hpp

inline constexpr std::size_t kMaxParticles = 32;

struct DrawList {
    std::optional<std::uint64_t> camera;
    std::vector<Sprite> sprites;
    std::vector<TextRun> texts;
    std::vector<Model> models;
    std::vector<Puppet> puppets;
    std::vector<std::uint64_t> particles;
    std::vector<Spark> sparks;
    std::vector<wipe::WipeRecord> wipes;
    std::vector<std::pair<std::uint64_t, Xf>> xfs;
    std::vector<std::pair<std::uint64_t, F2>> origins;
    std::optional<View> view;

    void append(DrawList other);
    // The mask of the first wipe of `layer`, with its key.
    std::optional<std::pair<const wipe::Mask*, std::uint32_t>> wipe(std::uint32_t layer) const;
    Xf xf_of(std::uint64_t object) const;
    // What a table of adjustments, keyed by (layer hash, object id), puts on
    // `row` through its chain of parents: none when it hides the row or one
    // of them. `margin` is how far the shown area reaches past the 512-unit
    // square on each side. The chain stops at a row outside the host's
    // tables, and after as many rows as the host has (xf_under.cpp).
    std::optional<Xf> xf_under(const frontend::FrontEnd& host,
                               const std::map<std::pair<std::uint32_t, std::uint32_t>, Adjust>& table,
                               F2 margin, std::size_t row) const;

    // Between `from` (t = 0) and `to` (t = 1 and beyond); neither changes.
    static DrawList blend(const DrawList& to, const DrawList& from, float t);
};

// How drawing reaches textures and fonts.
struct Assets {
    virtual ~Assets() = default;
    // The texel size of the image the reference resolves to now.
    virtual std::optional<std::pair<std::uint16_t, std::uint16_t>> texture(const TexRef& tex) const = 0;
    // A font that lives as long as the assets.
    virtual const layout::Metrics* font(std::uint32_t id) const = 0;
    virtual void refresh_choices(const std::function<std::optional<std::uint32_t>(std::uint64_t, std::uint32_t)>& choose) = 0;
};

// For tools that run the scripts without drawing.
struct NoAssets final : Assets {
    std::optional<std::pair<std::uint16_t, std::uint16_t>> texture(const TexRef&) const override { return std::nullopt; }
    const layout::Metrics* font(std::uint32_t) const override { return nullptr; }
    void refresh_choices(const std::function<std::optional<std::uint32_t>(std::uint64_t, std::uint32_t)>&) override {}
};

// One screen's walk: the list being filled, its regions and the assets lent to it.
struct Walk {
    DrawList list;
    std::vector<Region> regions{Region{}};
    std::uint16_t region_count = 0;
    std::shared_ptr<Assets> assets;
};

// Records which image the object shows; true when a slot changed.
bool bind(layer::Object& object, const TexRef& tex);
// As `bind`, and the size (width low, height high) and a centred object's draw offsets.
bool bind_sprite(layer::Object& object, const TexRef& tex, std::uint32_t size);

// The transpose of the usual rotation matrix of `q`, with translation `t`.
Matrix quat_matrix(const F4& q, const F3& t);

}  // namespace zvk_vrell::draw
