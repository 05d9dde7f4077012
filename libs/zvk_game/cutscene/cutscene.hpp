#pragma once
// A scripted cutscene of the old data loaded from its folder under root/cs:
// the actors with their uploaded models, rigs and clips, the camera shots,
// the timed events, the slow-motion segments and the fade keys. Callers
// keep the wall clock; each drawn frame they pose the actors and take the
// camera (`frame`), the cover (`fade`) and the events that fell due.
//
// Main thread: loading uploads through the renderer, and `frame` writes
// the models' matrices and morphs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zvk_anim/clip.hpp"
#include "zvk_anim/rig.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_core/result.hpp"
#include "zvk_formats/cs_script.hpp"
#include "zvk_game/cutscene/cast.hpp"
#include "zvk_game/cutscene/placement.hpp"
#include "zvk_game/cutscene/timing.hpp"
#include "zvk_game/models/face.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/model.hpp"
#include "zvk_render/renderer.hpp"

namespace zvk_game::cutscene {

// A camera.
struct Shot {
    zvk_anim::Rig rig;
    zvk_anim::Clip clip;
    double cut = -1.0;  // cutscene time it becomes the active shot
    double lens_mm = 17.0;
};

struct Actor {
    bool follows_node = false;  // a model without a skeleton, carried by bone `node`
    std::size_t node = 0;
    std::string name;  // its ROLE block's CHARACTER
    zvk_render::GpuModel model;
    zvk_anim::Rig rig;
    zvk_anim::Clip clip;
    std::string kind;    // CHARACTER_TYPE, empty without a character block
    std::string motion;  // MOTION_TYPE, likewise
    std::vector<std::optional<std::uint16_t>> morph_map;  // face morph number per morph track of the clip
    std::optional<face::Face> face;
};

// How a caller places a cutscene in the world.
namespace anchor {
struct None {
    bool operator==(const None&) const = default;
};
struct Toward {
    Vec3 at{};
    Vec3 toward{};
    bool operator==(const Toward&) const = default;
};
struct ScorerToward {
    Vec3 at{};
    std::size_t team = 0;
    bool operator==(const ScorerToward&) const = default;
};
struct Reoriented {
    std::size_t team = 0;
    std::array<double, 6> hoop_heights{};
    bool operator==(const Reoriented&) const = default;
};
struct SideOn {
    std::size_t team = 0;
    std::array<double, 6> hoop_heights{};
    bool operator==(const SideOn&) const = default;
};
}  // namespace anchor
using Anchor = std::variant<anchor::None, anchor::Toward, anchor::ScorerToward, anchor::Reoriented, anchor::SideOn>;

// The clip with only the bone channels whose bones `to` also has (names
// compared in lower case), renumbered to `to`'s bones.
zvk_anim::Clip remap(const zvk_anim::Clip& clip, const std::vector<zvk_formats::skl::Bone>& from,
                     const std::vector<zvk_formats::skl::Bone>& to);

struct Cutscene {
    std::string name;
    zvk_formats::cs_script::Block script;  // the CUTSCENE block
    std::vector<Actor> actors;
    std::vector<Shot> shots;                // by cut
    std::vector<Segment> slow_motion;       // by start
    std::vector<CsEvent> events;            // by time
    std::vector<std::string> problems;      // what was left out, in the order met
    double length = 0;                      // cutscene seconds of the longest clip

    // Fails only for broken files and models that do not upload.
    static zvk_core::Result<Cutscene, std::string> load(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                                        const zvk_assets::vfs::Vfs& vfs, std::string_view name,
                                                        const Teams& teams, const Cast& cast);

    Matrix anchor(const Anchor& anchor) const;
    // Poses every actor at wall time `t`; the active shot's camera, or none.
    std::optional<zvk_render::Camera> frame(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                            const Matrix& placement, double t);
    std::vector<const CsEvent*> events_between(double from, double to) const;
    // The names of those events, in order.
    std::vector<std::string> sounds(double from, double to) const;
    double fade(double t) const;
    // Wall seconds the cutscene plays.
    double played_length() const;
    double time_of(double t) const;  // cutscene time of wall time `t`, at most `length`
};

// One actor posed at cutscene time `c`: a node-following actor's world
// matrix, or the skin matrices (one per bone) and the face's weights.
struct ActorPose {
    std::optional<Matrix> transform;
    std::vector<Matrix> skin;
    face::Weights weights;
};
ActorPose pose_of(const Actor& actor, const Matrix& placement, double c);

// The camera of a posed camera matrix with a lens.
zvk_render::Camera camera_of(const Matrix& m, double lens_mm);
// The index of the active shot at cutscene time `c` (shots sorted by cut).
std::size_t active_shot(const std::vector<Shot>& shots, double c);
// The clip frame at cutscene time `c`: at most the frame count; 0 when the
// clip's rate is not finite.
double clip_frame(const zvk_anim::Clip& clip, double c);

}  // namespace zvk_game::cutscene
