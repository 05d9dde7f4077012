/*
 * Turns a profile into an ordered list of packs and answers lookups by reading the pack folders on
 * disk. `Stack::from_profile` matches the profile's entries with the installed packs and moves the
 * matches into `packs`. The single lookups then walk that vector forwards and stop at the first
 * hit, while the font, texture, screens, disc and tuning lists walk it backwards. The process-wide
 * stack goes from `init` through `build` and `chosen_profile` to `from_profile`. Its first call
 * fixes the result, so an `init` with real arguments has to come before a call of `current`.
 */
#include "zvk_packs/stack.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_packs/any_case.hpp"
#include "zvk_packs/archive.hpp"
#include "zvk_packs/slots.hpp"
#include "zvk_packs/texts.hpp"

namespace zvk_packs {

namespace fs = std::filesystem;

namespace {

// The `error_code` overload keeps a missing or unreadable path from throwing; such a path counts
// as no folder.
bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// One `Pack::part` item per pack, bottom first.
std::vector<fs::path> parts_bottom_up(const std::vector<Pack>& packs, std::string_view name, bool folders_only) {
    std::vector<fs::path> found;
    for (auto pack = packs.rbegin(); pack != packs.rend(); ++pack) {
        auto path = pack->part(name);
        // With `folders_only`, a pack whose item is a plain file is left out while the other packs
        // still give theirs. In `Stack::stadium` such a file ends the search instead.
        if (path && (!folders_only || is_folder(*path))) found.push_back(std::move(*path));
    }
    return found;
}

// Takes files and folders alike; a caller that needs a folder has to test the result itself.
std::optional<fs::path> topmost_part(const std::vector<Pack>& packs, const std::string& name) {
    for (const Pack& pack : packs)
        if (auto path = pack.part(name)) return path;
    return std::nullopt;
}

// The entry of `folder` named `team` in any ASCII case, first in listing order.
std::optional<fs::path> team_folder(const fs::path& folder, std::string_view team) {
    std::error_code ec;
    // The constructor and `increment` both report through `ec`, so a missing folder ends the loop
    // at once with no result. The system sets the listing order, so of "CarWor" and "carwor" side
    // by side either one may be taken.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (detail::same_ignoring_ascii_case(detail::shown(it->path().filename()), team)) return it->path();
    return std::nullopt;
}

// A path that was given, or one from the environment, is passed on unchecked, so a wrong one
// reaches `Profile::read` and is reported by `build`. The default path has to be a regular file
// first, so that having no profile there gives an empty stack without a message.
std::optional<fs::path> chosen_profile(const std::optional<fs::path>& given) {
    if (given) return given;
    if (const char* env = std::getenv("ZVK_PROFILE")) return fs::path(env);
    auto fallback = Profile::default_path();
    std::error_code ec;
    if (fallback && fs::is_regular_file(*fallback, ec)) return fallback;
    return std::nullopt;
}

Stack build(const std::optional<fs::path>& given, bool no_packs) {
    if (no_packs) return Stack{};
    const auto path = chosen_profile(given);
    if (!path) return Stack{};
    auto profile = Profile::read(*path);
    if (!profile) {
        fmt::print(stderr, "{}; no packs\n", profile.error().text());
        return Stack{};
    }
    Stack stack = Stack::from_profile(std::move(*profile), path);
    for (const std::string& finding : stack.findings)
        fmt::print(stderr, "packs: {}\n", finding);
    return stack;
}

}  // namespace

Stack Stack::from_profile(Profile profile, std::optional<fs::path> profile_path) {
    // An install killed part way must not cost the pack it replaced.
    if (const auto folder = profile.packs_folder()) archive::recover_all(*folder);
    Stack stack;
    // Must follow the recovery above, so that a pack it puts back is in this listing. The
    // listing's problems become the first findings.
    Installed installed = profile.installed();
    stack.findings = std::move(installed.problems);
    std::set<std::string> stacked;
    for (const Entry& entry : profile.packs) {
        if (!entry.enabled) continue;
        // A hand-edited profile may list an id twice; it counts once, at its highest place.
        if (stacked.contains(entry.id)) continue;
        auto found = installed.packs.find(entry.id);
        if (found == installed.packs.end()) {
            // The id is not added to `stacked`, so an absent pack that is listed and enabled twice
            // gives this finding twice.
            stack.findings.push_back(fmt::format("{}: listed in the profile but not installed", entry.id));
            continue;
        }
        // The pack is moved out and its map entry erased. Without the id in this set, a second
        // listing of it would miss the map and be reported as not installed.
        stacked.insert(entry.id);
        stack.packs.push_back(std::move(found->second));
        installed.packs.erase(found);
    }
    // A second pass, because a pack may need or conflict with one further down, and `stacked` is
    // complete only now.
    for (const Pack& pack : stack.packs) {
        const Manifest& m = pack.manifest;
        for (const std::string& id : m.requires_)
            if (!stacked.contains(id)) stack.findings.push_back(fmt::format("{} needs {}, which is not on", m.id, id));
        for (const std::string& id : m.conflicts)
            if (stacked.contains(id))
                stack.findings.push_back(fmt::format("{} conflicts with {}, which is on", m.id, id));
        if (!m.fits_engine())
            stack.findings.push_back(
                fmt::format("{} is made for remaster {}, this is {}", m.id, m.engine, engine_version));
    }
    // Moved last, since the loop over `profile.packs` above still reads it.
    stack.profile = std::move(profile);
    stack.profile_path = std::move(profile_path);
    return stack;
}

std::optional<fs::path> Stack::hud(std::string_view name) const {
    return topmost_part(packs, fmt::format("hud/{}", name));
}

std::optional<fs::path> Stack::look(std::string_view stadium) const {
    // Lowering the name means that the file in the pack must be in lower case: "Brackmoor_Summer"
    // asks for "looks/brackmoor_summer.ron".
    return topmost_part(packs, fmt::format("looks/{}.ron", zvk_core::ascii_lower(stadium)));
}

std::optional<fs::path> Stack::stadium(std::string_view name) const {
    auto path = topmost_part(packs, "stadiums/" + zvk_core::ascii_lower(name));
    if (!path || !is_folder(*path)) return std::nullopt;
    return path;
}

std::optional<fs::path> Stack::screens() const { return topmost_part(packs, "screens"); }

// Searches the pack folders without regard to case, where the other single lookups ask
// `Pack::part`. The slot is the same for all packs, so it is worked out once, before the loop.
std::optional<fs::path> Stack::model(std::string_view name) const {
    const std::string slot = model_slot(name);
    for (const Pack& pack : packs)
        if (auto path = find_any_case(pack.dir, slot)) return path;
    return std::nullopt;
}

std::optional<fs::path> Stack::shader_file(const fs::path& folder, std::string_view name) {
    std::string slashed(name);
    // A backslash is an ordinary file name character on POSIX systems, so "Post\Grade.WGSL" has to
    // become "Post/Grade.WGSL" before it can be followed as folders.
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return find_any_case(folder, slashed);
}

std::vector<fs::path> Stack::font_lists() const { return parts_bottom_up(packs, "fonts.txt", false); }

std::vector<fs::path> Stack::texture_lists() const { return parts_bottom_up(packs, "textures/textures.txt", false); }

std::vector<fs::path> Stack::screens_dirs() const { return parts_bottom_up(packs, "screens", true); }

std::vector<fs::path> Stack::disc_overlays() const { return parts_bottom_up(packs, "disc", true); }

std::vector<fs::path> Stack::movie_dirs() const {
    std::vector<fs::path> found;
    for (const Pack& pack : packs)
        if (auto path = pack.part("movies")) found.push_back(std::move(*path));
    return found;
}

std::map<std::string, std::vector<std::string>> Stack::slots() const {
    std::map<std::string, std::vector<std::string>> map;
    for (const Pack& pack : packs)
        for (std::string& slot : zvk_packs::slots(pack))
            map[std::move(slot)].push_back(pack.manifest.id);
    return map;
}

std::vector<Overlap> Stack::overlaps() const {
    std::vector<Overlap> out;
    for (auto& [slot, ids] : slots())
        if (ids.size() > 1) out.push_back({slot, ids});
    return out;
}

std::vector<fs::path> Stack::tuning_scripts() const {
    std::vector<fs::path> scripts;
    for (auto pack = packs.rbegin(); pack != packs.rend(); ++pack) {
        if (pack->manifest.kind != Kind::Gameplay) continue;
        // Packs go bottom up, but the scripts of one pack keep the order `cli_files` gives them.
        for (fs::path& script : cli_files(pack->dir / "tuning"))
            scripts.push_back(std::move(script));
    }
    return scripts;
}

std::vector<fs::path> Stack::team_tuning(std::string_view team) const {
    std::vector<fs::path> scripts;
    for (auto pack = packs.rbegin(); pack != packs.rend(); ++pack) {
        if (pack->manifest.kind != Kind::Gameplay) continue;
        const auto folder = team_folder(pack->dir / "tuning" / "teams", team);
        if (!folder) continue;
        for (fs::path& script : cli_files(*folder))
            scripts.push_back(std::move(script));
    }
    return scripts;
}

const Stack& init(const std::optional<fs::path>& profile, bool no_packs) {
    // Built once and never freed: threads may still read it while the
    // process ends.
    static std::once_flag once;
    static const Stack* built = nullptr;
    // If `build` throws, `call_once` leaves the flag unset and the next call tries again.
    std::call_once(once, [&] { built = new Stack(build(profile, no_packs)); });
    return *built;
}

const Stack& current() { return init(std::nullopt, false); }

}  // namespace zvk_packs
