/*
 * Builds a cutscene from its folder: the script is parsed, all clip sets and trigger lists are
 * read, and then each ROLE block that names a character and a clip becomes a camera shot or an
 * actor with an uploaded model. Roles are taken in script order and share one set of counters, so
 * that order decides which player slots are handed out. A missing clip or a model that cannot be
 * found or loaded is noted in `problems` and the role passed over; an unreadable file or a failed
 * upload ends the load. Sorting comes last, once all roles have added their times.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "zvk_assets/anim.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/btf.hpp"
#include "zvk_formats/fas.hpp"
#include "zvk_game/cutscene/cutscene.hpp"
#include "zvk_game/cutscene/log.hpp"
#include "zvk_game/cutscene/triggers.hpp"
#include "zvk_game/models/models.hpp"

namespace zvk_game::cutscene {
namespace {

using zvk_core::ascii_lower;
namespace cs_script = zvk_formats::cs_script;

// The clips' channels and morph tracks number their bones by this skeleton, so the two must stay
// together.
struct Set {
    std::vector<zvk_anim::Clip> clips;
    zvk_formats::skl::Skeleton skeleton;
    std::string key;
};

// Holds positions and not pointers, because the list of sets still grows while the index is
// filled.
struct IndexEntry {
    std::string name;  // lower case
    std::size_t set = 0;
    std::size_t clip = 0;
};

// The folder's files of one extension, sub-folders included, sorted.
std::vector<std::string> files_under(const zvk_assets::vfs::Vfs& vfs, const std::string& folder,
                                     std::string_view ext) {
    std::vector<std::string> out;
    // The slash keeps "root/cs/small" from also matching "root/cs/small2". The folder must already
    // be in normalized form, as only the file names are normalized below.
    const std::string prefix = folder + "/";
    for (auto& name : vfs.with_extension(ext)) {
        if (zvk_assets::vfs::normalize(name).starts_with(prefix)) out.push_back(std::move(name));
    }
    return out;
}

// "root/cs/small/b_med.fas" gives "med"; a name without an underscore is its own key.
std::string set_key(std::string_view path) {
    // Without a slash `find_last_of` returns npos, and npos + 1 wraps to 0, which takes the whole
    // path.
    std::string file = ascii_lower(path.substr(path.find_last_of('/') + 1));
    if (file.ends_with(".fas")) file.resize(file.size() - 4);
    const auto underscore = file.find_last_of('_');
    return underscore == std::string::npos ? file : file.substr(underscore + 1);
}

zvk_core::Result<Set, std::string> read_set(const zvk_assets::vfs::Vfs& vfs, const std::string& path) {
    auto bytes = vfs.read(path);
    if (!bytes) return tl::make_unexpected(fmt::format("{}: {}", path, bytes.error().text()));
    auto set = zvk_formats::fas::Fas::parse(*bytes);
    if (!set) return tl::make_unexpected(fmt::format("{}: {}", path, set.error().text()));
    // Declared outside the branch so that the bytes last until the clips are decoded, not just
    // until the stream is parsed.
    std::optional<zvk_assets::vfs::Bytes> stream_bytes;
    std::optional<zvk_formats::fas::Sfa> stream;
    if (zvk_assets::anim::needs_stream(*set)) {
        auto found = zvk_assets::anim::set_stream(vfs, path);
        if (!found) return tl::make_unexpected(found.error().text());
        // A set that asks for a stream but has none is no error at this point: `decode_all` is
        // given null and its result decides.
        if (*found) {
            stream_bytes = std::move(**found);
            auto parsed = zvk_formats::fas::Sfa::parse(*stream_bytes);
            if (!parsed) return tl::make_unexpected(fmt::format("{}: {}", path, parsed.error().text()));
            stream = std::move(*parsed);
        }
    }
    auto skeleton = zvk_assets::anim::set_skeleton(vfs, path, *set);
    if (!skeleton) return tl::make_unexpected(skeleton.error().text());
    auto clips = zvk_anim::Clip::decode_all(*set, stream ? &*stream : nullptr);
    if (!clips) return tl::make_unexpected(fmt::format("{}: {}", path, clips.error().text()));
    return Set{std::move(*clips), std::move(skeleton->second), set_key(path)};
}

// A rate of zero or below gives 0 and avoids the division; 60 frames at 24 fps give 2.5 s.
double duration(const zvk_anim::Clip& clip) { return clip.fps > 0 ? clip.end_frame / double(clip.fps) : 0.0; }

// SKELETON_NODE_INDEX, limited to the last bone; the last bone without one.
std::size_t node_of(const cs_script::Block* block, std::size_t bones) {
    const std::size_t last = bones == 0 ? 0 : bones - 1;
    const auto text = block ? block->get("SKELETON_NODE_INDEX") : std::nullopt;
    if (!text) return last;
    const std::string_view digits = zvk_core::trim_white_space(*text);
    std::size_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The whole text must be one number that fits: with three bones "1" gives 1 and "9" is limited
    // to 2, while "1x", "-1" and an empty text all give the last bone, 2.
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size()) return last;
    return std::min(n, last);
}

// A missing block and a missing key both read as empty text, so callers need no null check.
std::string text_of(const cs_script::Block* block, std::string_view key) {
    return block ? std::string(block->get(key).value_or("")) : std::string();
}

// Stable, so entries with equal times keep the order in which the roles added them.
template <class T>
void sort_by(std::vector<T>& list, double T::*field) {
    std::stable_sort(list.begin(), list.end(), [&](const T& a, const T& b) {
        // The total order of doubles, so that a NaN time sorts and never breaks the sort.
        const auto key = [](double v) {
            std::int64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            // For a negative value this flips all bits but the sign. Larger negatives have larger
            // bit patterns, so without the flip -1 would sort before -2. It also puts -0.0 just
            // before 0.0.
            return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
        };
        return key(a.*field) < key(b.*field);
    });
}

}  // namespace

zvk_anim::Clip remap(const zvk_anim::Clip& clip, const std::vector<zvk_formats::skl::Bone>& from,
                     const std::vector<zvk_formats::skl::Bone>& to) {
    // Bones are numbered in one byte, hence the limit of 256 on both sides. With from = root,
    // spine, tail and to = root, hips, spine, bone 1 becomes 2 and tail stays empty.
    std::vector<std::optional<std::uint8_t>> target(from.size());
    for (std::size_t b = 0; b < from.size() && b < 256; ++b) {
        const std::string name = ascii_lower(from[b].name);
        for (std::size_t k = 0; k < to.size() && k < 256; ++k) {
            if (ascii_lower(to[k].name) == name) {
                target[b] = static_cast<std::uint8_t>(k);
                // If `to` holds a name twice, its first bone is taken.
                break;
            }
        }
    }
    zvk_anim::Clip out = clip;
    // Morph tracks are not touched: their groups still number the bones of `from`, and `load`
    // relies on that when it maps them.
    for (auto* list : {&out.rotations, &out.translations, &out.scales}) {
        std::vector<zvk_formats::fas::Channel> kept;
        for (auto& channel : *list) {
            // A channel whose bone number lies past the end of `from` is dropped like one without
            // a partner.
            if (channel.bone < target.size() && target[channel.bone]) {
                channel.bone = *target[channel.bone];
                kept.push_back(std::move(channel));
            }
        }
        *list = std::move(kept);
    }
    return out;
}

zvk_core::Result<Cutscene, std::string> Cutscene::load(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                                       const zvk_assets::vfs::Vfs& vfs, std::string_view name,
                                                       const Teams& teams, const Cast& cast) {
    const std::string lower = ascii_lower(name);
    const std::string folder = "root/cs/" + lower;
    const std::string script_path = fmt::format("{}/{}.txt", folder, lower);
    auto script_bytes = vfs.read(script_path);
    if (!script_bytes) return tl::make_unexpected(fmt::format("{}: {}", script_path, script_bytes.error().text()));
    // `characters` and `block` below point into this list, so it must stay unchanged until the
    // load is done.
    const std::vector<cs_script::Block> blocks = cs_script::parse(*script_bytes);
    const auto settings = std::find_if(blocks.begin(), blocks.end(), [](const auto& b) { return b.kind == "CUTSCENE"; });
    if (settings == blocks.end()) return tl::make_unexpected(fmt::format("{}: no CUTSCENE", script_path));

    Cutscene cs;
    cs.name = std::string(name);
    cs.script = *settings;

    std::vector<Set> sets;
    std::vector<IndexEntry> index;
    // Read in sorted order, and the index is searched from the front, so a clip name found in two
    // sets means the one in the first path.
    for (const std::string& path : files_under(vfs, folder, "fas")) {
        auto set = read_set(vfs, path);
        if (!set) return tl::make_unexpected(std::move(set.error()));
        // The set is appended only after its clips are indexed, so `sets.size()` is already the
        // position it will get.
        for (std::size_t c = 0; c < set->clips.size(); ++c)
            index.push_back({ascii_lower(set->clips[c].name), sets.size(), c});
        sets.push_back(std::move(*set));
    }
    std::vector<TriggerEntry> table;
    for (const std::string& path : files_under(vfs, folder, "btf")) {
        auto bytes = vfs.read(path);
        if (!bytes) return tl::make_unexpected(fmt::format("{}: {}", path, bytes.error().text()));
        auto file = zvk_formats::btf::Btf::parse(*bytes);
        if (!file) return tl::make_unexpected(fmt::format("{}: {}", path, file.error().text()));
        add_triggers(table, *file);
    }

    const auto textures = zvk_assets::texture::TextureIndex::build(vfs);
    std::vector<const cs_script::Block*> characters;
    for (const auto& block : blocks) {
        if (block.kind == "CHARACTER") characters.push_back(&block);
    }
    // Copied into a string because a later change of the environment may invalidate the pointer
    // from `getenv`.
    const std::optional<std::string> log_mode = [] {
        const char* v = std::getenv("ZVK_CS_LOG");
        return v ? std::optional<std::string>(v) : std::nullopt;
    }();
    Counters counters;

    for (const auto& role : blocks) {
        if (role.kind != "ROLE") continue;
        const auto character = role.get("CHARACTER");
        const auto anim_name = role.get("ANIM_NAME");
        // A role without a character or an animation has nothing to play and is passed over
        // without a problem entry.
        if (!character || !anim_name) continue;
        const std::string clip_name = ascii_lower(*anim_name);
        const auto found = std::find_if(index.begin(), index.end(), [&](const auto& e) { return e.name == clip_name; });
        if (found == index.end()) {
            cs.problems.push_back(fmt::format("{}: clip {} not found", cs.name, *anim_name));
            continue;
        }
        const Set& set = sets[found->set];
        const zvk_anim::Clip& clip = set.clips[found->clip];
        // Stays null when no CHARACTER block has the role's name; the actor is then resolved by
        // its name and set key alone.
        const cs_script::Block* block = nullptr;
        for (const auto* c : characters) {
            if (zvk_core::eq_ignore_ascii_case(c->name, *character)) {
                block = c;
                break;
            }
        }
        // Done before the model is looked for, so an actor that ends up without one still
        // contributes its sounds and slow motion.
        const TriggerEntry* entry = entry_for(table, clip_name);
        if (entry) {
            Timed t = timed(*entry, *character);
            cs.slow_motion.insert(cs.slow_motion.end(), t.segments.begin(), t.segments.end());
            for (auto& e : t.events) cs.events.push_back(std::move(e));
        }
        // Cameras and actors without a model count towards the length as well.
        cs.length = std::max(cs.length, duration(clip));
        const std::string kind = text_of(block, "CHARACTER_TYPE");
        // Cameras leave before `resolve`, so they need no model and use up no player slot.
        if (kind == "eCAMERA") {
            cs.shots.push_back(Shot{zvk_anim::Rig(set.skeleton), clip, cut_of(entry), lens_of(entry)});
            continue;
        }
        const auto path = resolve(vfs, teams, cast, counters, {*character, block, set.key});
        if (!path) {
            cs.problems.push_back(fmt::format("{}: {} ({}) has no model", cs.name, *character, kind));
            continue;
        }
        auto model = zvk_game::models::load(vfs, textures, *path);
        if (!model) {
            cs.problems.push_back(fmt::format("{}: {}: {}: {}", cs.name, *character, *path, model.error()));
            continue;
        }
        auto uploaded = renderer.upload_model(gpu, vfs, *model);
        // Unlike a model that does not load, a failed upload ends the whole load.
        if (!uploaded) return tl::make_unexpected(fmt::format("{}: {}", *path, uploaded.error()));
        // A model with its own skeleton is skinned and gets the clip renumbered to its bones. One
        // without is carried by a bone of the set's skeleton and keeps the clip as it is.
        const bool own = model->skeleton.has_value();
        Actor actor{!own,
                    own ? 0 : node_of(block, set.skeleton.bones.size()),
                    std::string(*character),
                    std::move(*uploaded),
                    zvk_anim::Rig(own ? model->skeleton->skeleton : set.skeleton),
                    own ? remap(clip, set.skeleton.bones, model->skeleton->skeleton.bones) : clip,
                    kind,
                    text_of(block, "MOTION_TYPE"),
                    {},
                    face::Face::create(*model)};
        // Each track adds one entry, empty when there is no face or no match, so that `morph_map`
        // can be read by track number. The group is looked up by name in the set's skeleton,
        // because `remap` did not renumber it.
        for (const auto& track : actor.clip.morph_tracks) {
            std::optional<std::uint16_t> channel;
            if (actor.face && track.group < set.skeleton.bones.size())
                channel = actor.face->channel(set.skeleton.bones[track.group].name, track.target);
            actor.morph_map.push_back(channel);
        }
        // Must come before the move below, which empties the actor.
        if (log_mode == "morph") log_morph(stderr, actor, *model, set.skeleton);
        cs.actors.push_back(std::move(actor));
    }

    // `active_shot` needs the shots in order of their cuts; a shot without a cut has -1 and comes
    // before one that cuts at 0 or later.
    sort_by(cs.shots, &Shot::cut);
    sort_by(cs.slow_motion, &Segment::start);
    sort_by(cs.events, &CsEvent::time);
    // Any value of the variable, even an empty one, turns the summary on; "path" is passed on as a
    // flag.
    if (log_mode) log_summary(stderr, cs, *log_mode == "path");
    return cs;
}

}  // namespace zvk_game::cutscene
