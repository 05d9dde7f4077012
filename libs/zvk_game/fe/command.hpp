#pragma once
// The `fe` command: one front-end layer script run by itself, without the
// screen flow, for a number of frames, then drawn into a PNG file.

#include <string>
#include <string_view>

#include "zvk_assets/vfs.hpp"
#include "zvk_game/program/args.hpp"

namespace zvk_game::fe {

void fe(const Args& args, const zvk_assets::vfs::Vfs& vfs);

// ASCII letters lower-cased and "\" made "/", as layer scripts are matched.
std::string script_name(std::string_view name);

}  // namespace zvk_game::fe
