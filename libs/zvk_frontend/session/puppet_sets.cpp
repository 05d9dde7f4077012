/*
 * Turns a script's puppet resource into decoded clips, with a bind pose where a skeleton is found.
 * The resolver maps script and resource id to a path, looks that path up in a cache, and reads and
 * decodes files only on a miss. The cache and the resource table sit behind shared pointers in the
 * closure, so copies of the resolver share one cache.
 */
#include <cstdio>
#include <unordered_map>

#include <fmt/format.h>

#include "zvk_anim/control.hpp"
#include "zvk_anim/rig.hpp"
#include "zvk_assets/anim.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/btf.hpp"
#include "zvk_formats/fas.hpp"
#include "zvk_frontend/session/flow.hpp"

namespace zvk_frontend::session {
namespace {

using zvk_vrell::puppet::PuppetSet;

zvk_core::Result<PuppetSet, std::string> read_set(const zvk_assets::vfs::Vfs& fs, const std::string& path) {
    using zvk_core::fail;
    const std::string lower = zvk_core::ascii_lower(path);
    if (lower.size() < 4 || !lower.ends_with(".fas")) return fail(std::string("not a clip set"));
    auto bytes = fs.read(path);
    if (!bytes) return fail(bytes.error().text());
    auto set = zvk_formats::fas::Fas::parse(*bytes);
    if (!set) return fail(set.error().text());
    // Only the last four characters change: "anims/Menu.FAS" gives "anims/Menu.btf".
    const std::string trigger_path = path.substr(0, path.size() - 4) + ".btf";
    std::optional<zvk_formats::btf::Btf> triggers;
    // A missing trigger file is allowed and decodes with a null pointer, but one that exists and
    // does not read or parse fails the whole set.
    if (fs.exists(trigger_path)) {
        auto tb = fs.read(trigger_path);
        if (!tb) return fail(tb.error().text());
        auto t = zvk_formats::btf::Btf::parse(*tb);
        if (!t) return fail(t.error().text());
        triggers = std::move(*t);
    }
    auto clips = zvk_anim::control::decode_set(*set, triggers ? &*triggers : nullptr, nullptr);
    if (!clips) return fail(clips.error().text());
    PuppetSet out{std::move(*clips), {}};
    if (auto skeleton = zvk_assets::anim::set_skeleton(fs, path, *set))
        out.pose = zvk_anim::Rig(std::move(skeleton->second)).bind_pose();
    return out;
}

}  // namespace

zvk_vrell::frontend::PuppetSource puppet_sets(const zvk_assets::vfs::Vfs& fs,
                                              zvk_assets::frontend::Resources resources) {
    auto cache = std::make_shared<std::unordered_map<std::string, std::optional<PuppetSet>>>();
    auto table = std::make_shared<const zvk_assets::frontend::Resources>(std::move(resources));
    return [&fs, cache, table](std::uint32_t script, const zvk_formats::vso::Resource& res) -> std::optional<PuppetSet> {
        const auto path = table->path_of(script, res.id, 0);
        if (!path) {
            fmt::print(stderr, "puppet clips {}::{}: no file\n", res.name, res.second);
            return std::nullopt;
        }
        // A hit may hold an empty optional from an earlier failure, which returns nothing again
        // without a second message. A resource without a path never gets here, so its message
        // repeats on each request.
        if (auto it = cache->find(*path); it != cache->end()) return it->second;
        std::optional<PuppetSet> found;
        if (auto set = read_set(fs, *path)) found = std::move(*set);
        else fmt::print(stderr, "puppet clips {}: {}\n", *path, set.error());
        return cache->emplace(*path, std::move(found)).first->second;
    };
}

}  // namespace zvk_frontend::session
