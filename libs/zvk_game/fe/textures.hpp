#pragma once
// Which replacement texture lists a command draws in place of the disc's
// textures: `--textures`, else the active packs' lists, or none. Problems
// are lines on standard error (on `log` where one is given); none of them
// stops the command.

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>

#include "zvk_assets/remaster.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_game/program/args.hpp"
#include "zvk_packs/stack.hpp"

namespace zvk_game::fe {

// None with `--disc-textures`; `--textures` when it names a file; else the
// lists of the process-wide (or given) pack stack, bottom pack first.
std::optional<zvk_assets::remaster::Remastered> remastered_textures(const Args& args,
                                                                    const zvk_assets::vfs::Vfs& vfs);
std::optional<zvk_assets::remaster::Remastered> remastered_textures(const Args& args,
                                                                    const zvk_assets::vfs::Vfs& vfs,
                                                                    const zvk_packs::Stack& stack, std::ostream& log);

// The lists laid over each other in order, the last winning; none for no
// lists or a list that does not read. With game data, the table's
// problems are told too.
std::optional<zvk_assets::remaster::Remastered> textures_from(std::span<const std::filesystem::path> lists,
                                                              const zvk_assets::vfs::Vfs* vfs);
std::optional<zvk_assets::remaster::Remastered> textures_from(std::span<const std::filesystem::path> lists,
                                                              const zvk_assets::vfs::Vfs* vfs, std::ostream& log);

}  // namespace zvk_game::fe
