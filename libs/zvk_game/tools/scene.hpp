#pragma once
// What the model viewer and the shot tool look at: the command line's
// models, the first skinned one with its rig and face, and the clips of
// one animation set or glTF file, posed at a time in seconds.
//
// Main thread; a scene belongs to the command that loaded it.

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_anim/clip.hpp"
#include "zvk_anim/rig.hpp"
#include "zvk_assets/model.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_core/result.hpp"
#include "zvk_game/models/face.hpp"
#include "zvk_game/program/args.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/model.hpp"
#include "zvk_render/renderer.hpp"

namespace zvk_game {

struct Scene {
    std::vector<zvk_assets::model::Model> models;  // one per word, in order
    std::optional<std::size_t> skinned;            // the first model with a skeleton
    std::optional<zvk_anim::Rig> rig;              // of the skinned model's skeleton
    std::vector<zvk_anim::Clip> clips;
    std::size_t current = 0;
    std::optional<face::Face> face;

    // The whole scene or the message that says why not; the report lines go
    // to `log`.
    static zvk_core::Result<Scene, std::string> read(const zvk_assets::vfs::Vfs& vfs, const Args& args,
                                                     std::ostream& log);
    // The same on standard error.
    static zvk_core::Result<Scene, std::string> load(const zvk_assets::vfs::Vfs& vfs, const Args& args);

    // Poses the skinned model and its face at `seconds` of the current
    // clip; `uploaded` are the scene's models uploaded in order.
    void pose(zvk_render::Renderer& renderer, const zvk_render::Gpu& gpu, std::span<zvk_render::GpuModel> uploaded,
              double seconds);
};

// The clip time in frames at `seconds`: looped into 0 .. frame count both
// ways; 0 without a clip, for a clip of no frames, and for a time that is
// not finite.
double clip_frame(const zvk_anim::Clip* clip, double seconds);

// The index an unsigned decimal number (one "+" allowed) names when it is
// below the count, else the first clip of that name, ASCII case ignored.
std::optional<std::size_t> choose_clip(std::span<const zvk_anim::Clip> clips, std::string_view value);

}  // namespace zvk_game
