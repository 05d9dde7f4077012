#pragma once
// The pack stack: the installed packs the profile turns on, in the
// profile's order, top first. Single lookups answer with the topmost pack
// that has the file; list lookups give one item per pack, bottom pack
// first, so that applying them in order lets the top pack win.
//
// Threads: a `Stack` never changes after it is built. The process-wide
// stack is built once under a once-only guard by the first call of `init`
// or `current`, whichever thread makes it; the others wait, and from then
// on every thread reads it without locks. The lookups read the pack
// folders anew on every call and cache nothing.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_packs/pack.hpp"
#include "zvk_packs/profile.hpp"

namespace zvk_packs {

// One thing that two or more enabled packs supply: the slot (`slots`) and
// the ids of the packs that have it, top pack first.
struct Overlap {
    std::string slot;
    std::vector<std::string> ids;
    bool operator==(const Overlap&) const = default;
};

struct Stack {
    Profile profile;  // as given; the default profile for an empty stack
    std::vector<Pack> packs;  // top first
    std::vector<std::string> findings;  // warnings, in the order found
    std::optional<std::filesystem::path> profile_path;

    // Never fails: what is wrong becomes findings, and every enabled,
    // installed pack is stacked whatever its findings.
    static Stack from_profile(Profile profile, std::optional<std::filesystem::path> profile_path);

    // Single lookups, topmost pack first.
    std::optional<std::filesystem::path> hud(std::string_view name) const;
    std::optional<std::filesystem::path> look(std::string_view stadium) const;
    // The topmost pack with any entry "stadiums/{name}" decides: its folder,
    // or nothing when that entry is not a folder.
    std::optional<std::filesystem::path> stadium(std::string_view name) const;
    std::optional<std::filesystem::path> screens() const;
    std::optional<std::filesystem::path> model(std::string_view name) const;

    // A shader file named by a pack's shader list, in any letter case.
    static std::optional<std::filesystem::path> shader_file(const std::filesystem::path& folder,
                                                            std::string_view name);

    // List lookups, bottom pack first.
    std::vector<std::filesystem::path> font_lists() const;
    std::vector<std::filesystem::path> texture_lists() const;
    std::vector<std::filesystem::path> screens_dirs() const;
    std::vector<std::filesystem::path> disc_overlays() const;
    // Each pack's "movies" entry, named exactly so, top pack first: the
    // folders searched for HD movies when the command line names none.
    std::vector<std::filesystem::path> movie_dirs() const;
    // Every slot of every pack (`slots`), ordered byte by byte, with the
    // ids of the packs that supply it, top pack first.
    std::map<std::string, std::vector<std::string>> slots() const;
    // The slots of `slots` that more than one pack supplies, in slot order.
    std::vector<Overlap> overlaps() const;
    // Gameplay packs only.
    std::vector<std::filesystem::path> tuning_scripts() const;
    std::vector<std::filesystem::path> team_tuning(std::string_view team) const;
};

// The process-wide stack. The first call builds it from `profile` (else
// ZVK_PROFILE, else the library's "profile.ron" when it is a file), or
// empty with `no_packs`, printing each finding on standard error as
// "packs: {finding}"; a profile that does not read prints "{error}; no
// packs" and gives the empty stack. Later calls ignore their arguments.
const Stack& init(const std::optional<std::filesystem::path>& profile, bool no_packs);

// `init` with no profile path and the switch off.
const Stack& current();

}  // namespace zvk_packs
