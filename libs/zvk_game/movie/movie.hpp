#pragma once
// The `movie` command: one old movie of the game data into one picture
// (PNG), every picture as raw planar YUV 4:2:0, or its sound as WAV,
// chosen by the --out extension. Headless; pictures are timed at 25 a
// second.

#include <cstddef>
#include <string_view>

#include "zvk_assets/vfs.hpp"
#include "zvk_game/program/args.hpp"

namespace zvk_game::movie {

enum class Output { Png, Yuv, Wav };

// "yuv" and "wav" in any letter case; anything else, or none, is a PNG.
Output output_of(std::string_view path);

// The picture shown at `seconds`: 25 a second, truncated, inside
// 0 .. count - 1 (0 when there are none).
std::size_t picture_at(double seconds, std::size_t count);

// Returns after "wrote {path}"; every failure ends through `fail`.
void movie(const Args& args, const zvk_assets::vfs::Vfs& vfs);

}  // namespace zvk_game::movie
