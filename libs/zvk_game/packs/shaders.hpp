#pragma once
// The packs' shaders as the renderers take them: read from the enabled
// packs' shader lists and files.
//
// Threads: `shaders` builds the process-wide list once, under a once-only
// guard, whichever thread asks first; the others wait for it, and from then
// on every thread shares the same list, which never changes.

#include <memory>

#include "zvk_packs/stack.hpp"
#include "zvk_render/custom.hpp"

namespace zvk_game::packs {

// Every material shader (top pack first) and post pass (bottom pack first)
// that the stack's shader lists name, with its file's text. A file that is
// missing, lies outside its pack's "shaders" folder or does not read is
// reported on standard error and left out; never fails.
zvk_render::custom::Shaders read_shaders(const zvk_packs::Stack& stack);

// The process-wide list: `read_shaders` of `zvk_packs::current()`, read on
// first use and kept for the process's life.
std::shared_ptr<const zvk_render::custom::Shaders> shaders();

}  // namespace zvk_game::packs
