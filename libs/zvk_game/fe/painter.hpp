#pragma once
// The front-end painter: turns one frame of the running front end into
// pixels of one GPU target. It makes overlay textures of the pictures,
// glyphs and font atlases a draw list needs, builds the 2-D quads of the
// screen, draws the 3-D scene that belongs under it (scene.hpp) and submits
// the quads over it. It also shows movie pictures fitted into the target.
//
// One painter per target, used on the thread that owns the GPU; it borrows
// the draw list, the front end and the disc assets for one paint.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zvk_assets/remaster.hpp"
#include "zvk_frontend/disc/disc.hpp"
#include "zvk_game/cutscene/cutscene.hpp"
#include "zvk_game/fe/flag_store.hpp"
#include "zvk_game/fe/look.hpp"
#include "zvk_game/fe/match_view.hpp"
#include "zvk_game/fe/placed_runs.hpp"
#include "zvk_game/fe/scene_state.hpp"
#include "zvk_game/fe3d/backdrop.hpp"
#include "zvk_game/fe3d/objects.hpp"
#include "zvk_game/hud/hud.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/overlay.hpp"
#include "zvk_render/custom.hpp"
#include "zvk_render/renderer.hpp"
#include "zvk_text/renderer.hpp"
#include "zvk_vrell/draw/list.hpp"
#include "zvk_vrell/frontend/front_end.hpp"

namespace zvk_game::fe {

// One movie picture as the decoder hands it over.
struct MoviePicture {
    enum class Order { Rgba, Bgra };
    std::span<const std::uint8_t> bytes;  // width x height x 4
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Order order = Order::Rgba;
};

// (left, top, right, bottom) of the 512 x 512 screen that a target shows.
using Span = std::array<float, 4>;

class Painter {
public:
    // The overlay with its white texture 0 and the 3-D renderer, both for
    // targets of `format`; the renderer carries the packs' shaders (the
    // process-wide set, or `shaders`).
    static Painter create(const zvk_render::Gpu& gpu, gpu::TextureFormat format);
    static Painter create(const zvk_render::Gpu& gpu, gpu::TextureFormat format,
                          std::shared_ptr<const zvk_render::custom::Shaders> shaders);

    // The look in use and the 3-D renderer's replacement textures (the old
    // table is dropped). Once, after `create`.
    void set_world(bool remastered, std::optional<zvk_assets::remaster::Remastered> replacements);

    // Makes sure the overlay holds the disc picture of `key` under `id`;
    // the picture's aspect (a replacement's), none for an old texture or
    // no picture.
    std::optional<float> upload(const zvk_render::Gpu& gpu, const zvk_frontend::disc::Disc& disc,
                                std::string_view key, std::uint64_t id);

    // One frame: the screen fitted to width x height, the 3-D scene, the
    // quads over it. `time` is the owner's steady clock in seconds; `match`
    // is set while a match from the front-end flow runs. The number of
    // quads submitted.
    std::uint64_t paint(const zvk_render::Gpu& gpu, const gpu::TextureView& colour, const gpu::TextureView& depth,
                        std::uint32_t width, std::uint32_t height, double time, const zvk_vrell::draw::DrawList& list,
                        const zvk_vrell::frontend::FrontEnd& front, zvk_frontend::disc::Disc& disc, FlagStore flags,
                        const MatchView* match);

    // Shows a movie picture fitted into the target with black bars; without
    // a picture the last one again; with no movie size (or a side of 0) over
    // the whole target.
    void movie(const zvk_render::Gpu& gpu, const gpu::TextureView& colour, std::uint32_t width, std::uint32_t height,
               std::optional<std::array<std::uint32_t, 2>> movie_size, const MoviePicture* picture);

    // Step 3 of a paint: the front end's quads for a screen shown over
    // `span` at `pixels`, uploading what they need. The list is the
    // painter's own, valid until the next call.
    const std::vector<zvk_render::overlay::OverlayQuad>& front_quads(const zvk_render::Gpu& gpu,
                                                              const zvk_vrell::draw::DrawList& list,
                                                              const zvk_vrell::frontend::FrontEnd& front,
                                                              zvk_frontend::disc::Disc& disc, const Span& span,
                                                              std::pair<std::uint32_t, std::uint32_t> pixels);

    // (Re)loads the backdrop stadium: a pack's scenery for it or the old
    // stadium, with the disc's hoops (scene_start.cpp).
    void load_stadium(const zvk_render::Gpu& gpu, const zvk_frontend::disc::Disc& disc);
    // Loads the cutscene and plays it from the next paint on, placed by the
    // request; false, with nothing changed, when it does not load.
    bool start_cutscene(const zvk_render::Gpu& gpu, const zvk_assets::vfs::Vfs& vfs, std::string_view name,
                        const zvk_game::cutscene::Teams& teams, const zvk_game::cutscene::Cast& cast,
                        const std::optional<zvk_game::cutscene::Anchor>& request);

    // The 3-D scenes' state; the live game reads `cutscene` and `heading`
    // between paints and drops `cutscene` and `scene` when they end.
    std::optional<CutscenePlay> cutscene;
    zvk_render::overlay::Overlay overlay;
    zvk_render::Renderer renderer;
    std::optional<zvk_game::fe3d::Backdrop> backdrop;
    std::optional<zvk_game::stadium::Flags> flags;
    zvk_game::fe3d::Objects objects;
    std::optional<MatchScene> scene;
    std::optional<LookCache> front_look;
    std::optional<std::string> baked_key;
    std::optional<LookCache> match_look;
    hud::Hud hud;
    zvk_text::Renderer text;
    std::unordered_set<std::uint64_t> glyphs;  // glyph pictures in `overlay`
    std::pair<std::uint32_t, std::uint32_t> text_size{0, 0};  // the pixel size `text` and `glyphs` were made at
    zvk_game::cutscene::Matrix anchor{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<double, 2> heading{-1, 0};  // the match camera's last ground direction
    std::size_t disc_cursor = 0;  // into the disc assets' log of dropped pictures
    bool remastered = false;

private:
    Painter(zvk_render::overlay::Overlay overlay, zvk_render::Renderer renderer, std::uint32_t largest_side);

    class Transforms;  // a draw list's layer transforms by object
    void sprite_quads(const zvk_render::Gpu& gpu, const zvk_vrell::draw::DrawList& list, const Transforms& xfs,
                      const zvk_frontend::disc::Disc& disc, std::pair<std::uint32_t, std::uint32_t> pixels,
                      std::vector<zvk_render::overlay::OverlayQuad>& out);
    void text_quads(const zvk_render::Gpu& gpu, const zvk_vrell::draw::DrawList& list, const Transforms& xfs,
                    const zvk_vrell::frontend::FrontEnd& front, zvk_frontend::disc::Disc& disc,
                    std::pair<std::uint32_t, std::uint32_t> pixels, std::vector<zvk_render::overlay::OverlayQuad>& out);
    bool fits(std::uint32_t width, std::uint32_t height) const;

    std::uint32_t largest_side_ = 0;  // of a texture the device makes
    // What one paint found for a texture reference: screens repeat their
    // pictures, and each is looked up and uploaded once a paint.
    struct Picture {
        bool found = false;
        std::uint64_t id = 0;
        std::pair<std::uint16_t, std::uint16_t> size{};
        std::optional<float> aspect;
    };
    const Picture& picture(const zvk_render::Gpu& gpu, const zvk_frontend::disc::Disc& disc,
                           const zvk_vrell::draw::TexRef& tex);

    // Kept from frame to frame, so that a steady screen allocates little
    // and shapes each run once.
    PlacedRuns runs_;
    const zvk_frontend::disc::Disc* runs_disc_ = nullptr;  // whose fonts `runs_` placed with
    std::vector<zvk_render::overlay::OverlayQuad> quads_;
    struct RefHash {
        std::size_t operator()(const zvk_vrell::draw::TexRef& t) const {
            const std::uint64_t word = (std::uint64_t{t.owner} << 32) | static_cast<std::uint32_t>(t.id);
            return std::hash<std::uint64_t>{}(word * 0x9E3779B97F4A7C15ull ^ t.frame);
        }
    };
    std::unordered_map<zvk_vrell::draw::TexRef, Picture, RefHash> pictures_;  // this paint's
};

}  // namespace zvk_game::fe
