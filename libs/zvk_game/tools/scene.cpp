/*
 * Turns the command line's words into a scene that can be posed. Models load in word order, the
 * first one with a skeleton supplies the rig and the face, and the clips of a .glb or an animation
 * set are read against that same skeleton. The first step to fail ends the load with its message,
 * so a caller gets a whole scene or none. Posing finds its target by the stored index of the
 * skinned model, so the uploaded models must keep the order of the loaded ones.
 */
#include "zvk_game/tools/scene.hpp"

#include <cmath>
#include <iostream>

#include <fmt/format.h>

#include "zvk_assets/anim.hpp"
#include "zvk_assets/glb.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/fas.hpp"
#include "zvk_game/program/option_values.hpp"

namespace zvk_game {

namespace {

using Error = std::string;

// The ending alone decides, ASCII case ignored, so "edited.GLB" counts too; the file is not opened
// to find out. Model words and --anim are both sorted by this test.
bool is_glb(std::string_view word) { return zvk_core::ascii_lower(word).ends_with(".glb"); }

std::string joined(const std::vector<std::string>& names) { return fmt::format("{}", fmt::join(names, ", ")); }

zvk_core::Result<zvk_assets::model::Model, Error> read_model(const zvk_assets::vfs::Vfs& vfs,
                                                              const zvk_assets::texture::TextureIndex& textures,
                                                              const Args& args, const std::string& word,
                                                              std::ostream& log) {
    if (!is_glb(word)) {
        auto model = zvk_assets::model::load(vfs, textures, word);
        if (!model) return tl::make_unexpected(fmt::format("{}: {}", word, model.error().text()));
        return std::move(*model);
    }
    auto edited = zvk_assets::glb::load(vfs, textures, word, args.skeleton, args.tex_from, args.embedded_textures);
    if (!edited) return tl::make_unexpected(fmt::format("{}: {}", word, edited.error().text()));
    // Refers into `edited`, which lives until the return; only its model is moved out at the end.
    const zvk_assets::glb::GlbReport& report = edited->report;
    log << fmt::format("{}: edited model; heaviest-joint skinning ({}/{} vertices have blended weights)\n", word,
                       report.blended_vertices, report.skinned_vertices);
    for (const auto& picture : report.embedded_pictures)
        log << fmt::format("  texture from the file: {} ({}x{})\n", picture.material, picture.width, picture.height);
    if (!report.untextured_materials.empty())
        log << fmt::format("  skipped (no game texture by that name): {}\n", joined(report.untextured_materials));
    if (!report.unmatched_joints.empty())
        log << fmt::format("  joints with no bone of that name: {}\n", joined(report.unmatched_joints));
    // A member of a local is not moved by a plain return, so without the explicit move the model
    // would be copied.
    return std::move(edited->model);
}

// The importer has a clip type of its own, so the fields are moved across one by one. Morph tracks
// are not among them and keep their default.
zvk_core::Result<std::vector<zvk_anim::Clip>, Error> read_glb_clips(const std::string& path,
                                                                    const zvk_formats::skl::Skeleton& skeleton) {
    auto read = zvk_assets::glb::load_clips(path, skeleton);
    if (!read) return tl::make_unexpected(fmt::format("{}: {}", path, read.error().text()));
    std::vector<zvk_anim::Clip> clips;
    for (zvk_assets::glb::GlbClip& source : *read) {
        zvk_anim::Clip clip;
        clip.name = std::move(source.name);
        clip.rotations = std::move(source.rotations);
        clip.translations = std::move(source.translations);
        // The length counts frames and the rate is frames per second: clip_frame multiplies
        // seconds by the rate and wraps at this count.
        clip.end_frame = source.length;
        clip.fps = source.rate;
        clips.push_back(std::move(clip));
    }
    return clips;
}

zvk_core::Result<std::vector<zvk_anim::Clip>, Error> read_set_clips(const zvk_assets::vfs::Vfs& vfs,
                                                                    const std::string& name,
                                                                    const zvk_formats::skl::Skeleton& skeleton) {
    auto bytes = vfs.read(name);
    if (!bytes) return tl::make_unexpected(bytes.error().text());
    auto set = zvk_formats::fas::Fas::parse(*bytes);
    if (!set) return tl::make_unexpected(fmt::format("{}: {}", name, set.error().text()));
    // Checked before decoding, so that no clip can name a bone the rig lacks. Nine bones against a
    // skeleton of two are refused; a set for fewer bones than the skeleton passes.
    const std::uint32_t animated = zvk_anim::mask_bones(*set);
    if (animated > skeleton.bones.size())
        return tl::make_unexpected(fmt::format("{} animates {} bones; the model's skeleton has {}", name, animated,
                                skeleton.bones.size()));
    // Both are declared outside the branch because decode_all takes a pointer to `stream` after
    // the branch has closed.
    std::optional<zvk_assets::vfs::Bytes> stream_bytes;
    std::optional<zvk_formats::fas::Sfa> stream;
    if (zvk_assets::anim::needs_stream(*set)) {
        // The outer result tells whether the lookup failed, the inner one whether a companion was
        // found. Finding none is no error here: decode_all then gets a null stream and reports a
        // clip that cannot do without it.
        auto found = zvk_assets::anim::set_stream(vfs, name);
        if (!found) return tl::make_unexpected(found.error().text());
        if (*found) {
            stream_bytes = std::move(**found);
            auto parsed = zvk_formats::fas::Sfa::parse(*stream_bytes);
            if (!parsed) return tl::make_unexpected(parsed.error().text());
            stream = std::move(*parsed);
        }
    }
    auto clips = zvk_anim::Clip::decode_all(*set, stream ? &*stream : nullptr);
    if (!clips) return tl::make_unexpected(fmt::format("{}: {}", name, clips.error().text()));
    return std::move(*clips);
}

}  // namespace

double clip_frame(const zvk_anim::Clip* clip, double seconds) {
    if (!clip || clip->end_frame == 0) return 0;
    const double frames = clip->end_frame;
    // fmod keeps the sign of the time, so a negative one needs a whole loop added: -0.5 s at 30
    // fps is frame -15, and with 60 frames that becomes 45.
    double t = std::fmod(seconds * static_cast<double>(clip->fps), frames);
    if (t < 0) t += frames;
    // A time or rate that is not finite would reach every bone as NaN; a
    // remainder that rounds up to the count is the first frame again.
    if (!std::isfinite(t) || t >= frames) return 0;
    return t;
}

std::optional<std::size_t> choose_clip(std::span<const zvk_anim::Clip> clips, std::string_view value) {
    // A number past the end is not refused yet but tried as a name, so among four clips "7" can
    // still find one called "7".
    if (const auto index = read_u32(value); index && *index < clips.size()) return *index;
    // Of clips that share a name the lowest index wins.
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (zvk_core::eq_ignore_ascii_case(clips[i].name, value)) return i;
    }
    return std::nullopt;
}

zvk_core::Result<Scene, std::string> Scene::read(const zvk_assets::vfs::Vfs& vfs, const Args& args,
                                                 std::ostream& log) {
    Scene scene;
    const auto textures = zvk_assets::texture::TextureIndex::build(vfs);
    for (const std::string& word : args.words) {
        auto model = read_model(vfs, textures, args, word, log);
        if (!model) return tl::make_unexpected(std::move(model.error()));
        scene.models.push_back(std::move(*model));
    }
    // Written once every word has loaded, so a failing word leaves no summary lines, though the
    // import lines of an earlier .glb are already in the log.
    for (const auto& model : scene.models) {
        std::size_t untextured = 0;
        for (const auto& material : model.materials) untextured += !material.texture && !material.image;
        log << fmt::format("{}: {} meshes, {} materials ({} without texture), skeleton {}\n", model.name,
                           model.meshes.size(), model.materials.size(), untextured,
                           model.skeleton ? model.skeleton->path : std::string("none"));
    }
    // Later models with a skeleton are kept but get no rig, and pose leaves them alone.
    for (std::size_t i = 0; i < scene.models.size(); ++i) {
        if (!scene.models[i].skeleton) continue;
        scene.skinned = i;
        scene.rig.emplace(scene.models[i].skeleton->skeleton);
        break;
    }

    if (args.anim) {
        const std::string& anim = *args.anim;
        if (!scene.skinned) return tl::make_unexpected(std::string("--anim needs a skinned model"));
        const auto& skeleton = scene.models[*scene.skinned].skeleton->skeleton;
        // A .glb is opened by its path on disk, a set by its name in the game's files.
        auto clips = is_glb(anim) ? read_glb_clips(anim, skeleton) : read_set_clips(vfs, anim, skeleton);
        if (!clips) return tl::make_unexpected(std::move(clips.error()));
        // Must come before the clip is chosen: with at least one clip, the default index 0 is
        // valid when --clip is absent.
        if (clips->empty()) return tl::make_unexpected(fmt::format("{}: no animations", anim));
        scene.clips = std::move(*clips);
        if (args.clip) {
            const auto chosen = choose_clip(scene.clips, *args.clip);
            if (!chosen) return tl::make_unexpected(fmt::format("no clip {} in {}", *args.clip, anim));
            scene.current = *chosen;
        }
        log << fmt::format("{}: {} clips; playing {} ({})\n", anim, scene.clips.size(), scene.current,
                           scene.clips[scene.current].name);
    }
    if (scene.skinned) scene.face = face::Face::create(scene.models[*scene.skinned]);
    return scene;
}

zvk_core::Result<Scene, std::string> Scene::load(const zvk_assets::vfs::Vfs& vfs, const Args& args) {
    return read(vfs, args, std::cerr);
}

void Scene::pose(zvk_render::Renderer& renderer, const zvk_render::Gpu& gpu, std::span<zvk_render::GpuModel> uploaded,
                 double seconds) {
    if (!skinned || !rig || *skinned >= uploaded.size()) return;
    // With no clips, index 0 is out of range and the pointer stays null; the rig is then still
    // posed, at frame 0, and the face is skipped.
    const zvk_anim::Clip* clip = current < clips.size() ? &clips[current] : nullptr;
    const double t = clip_frame(clip, seconds);
    zvk_render::GpuModel& target = uploaded[*skinned];
    renderer.set_pose(gpu, target, rig->skin(clip, t));
    if (clip && face) {
        // The weights use the same clip time as the bones, so face and body stay in step.
        const auto weights =
            face->weights(clip->morph_tracks, models[*skinned].skeleton->skeleton, static_cast<float>(t));
        face->apply(gpu, renderer, target, weights);
    }
}

}  // namespace zvk_game
