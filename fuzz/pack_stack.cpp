// The pack stack as a program's start builds it: a profile from the input
// read from a library folder whose packs folder the rest of the input
// makes (half-done installs included), then every lookup of the stack.
// The profile's own packs folder is dropped, so that the stack's mending
// of half-done installs stays inside the library.
#include <cstdlib>

#include "fuzz/input.hpp"
#include "zvk_packs/stack.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& dir = zvk_fuzz::fresh_scratch();
    const auto library = dir / "library";
    static const bool set = ::setenv("ZVK_LIBRARY", library.c_str(), 1) == 0;
    if (!set) std::abort();
    const auto [profile_text, packs] = zvk_fuzz::split({data, size});
    const auto path = zvk_fuzz::put(library / "profile.ron", profile_text);
    zvk_fuzz::put_folder(library / "packs", packs);
    auto profile = zvk_packs::Profile::read(path);
    if (!profile) return 0;
    profile->packs_dir.reset();
    const auto stack = zvk_packs::Stack::from_profile(std::move(*profile), path);
    for (const zvk_packs::Pack& pack : stack.packs) {
        for (const std::string& model : pack.model_paths()) (void)stack.model(model);
        (void)stack.look(pack.manifest.id);
        (void)stack.stadium(pack.manifest.id);
        (void)stack.hud(pack.manifest.id);
        (void)stack.team_tuning(pack.manifest.id);
    }
    (void)stack.screens();
    (void)stack.font_lists();
    (void)stack.texture_lists();
    (void)stack.screens_dirs();
    (void)stack.disc_overlays();
    (void)stack.movie_dirs();
    (void)stack.tuning_scripts();
    return 0;
}
