/*
 * Forwards to zvk_packs: init_packs builds the process-wide stack and picks the command line's
 * defaults out of it, while pack_disc_overlays reads whichever stack is current when it is called.
 */
#include "zvk_game/program/pack_start.hpp"

#include "zvk_packs/library.hpp"
#include "zvk_packs/stack.hpp"

namespace zvk_game {

PackDefaults init_packs(const std::optional<std::filesystem::path>& profile, bool no_packs) {
    const zvk_packs::Stack& stack = zvk_packs::init(profile, no_packs);
    return PackDefaults{stack.profile.data, stack.profile.exe, stack.movie_dirs()};
}

std::vector<std::filesystem::path> pack_disc_overlays() { return zvk_packs::current().disc_overlays(); }

std::optional<std::filesystem::path> pack_library_dir() { return zvk_packs::library_dir(); }

}  // namespace zvk_game
