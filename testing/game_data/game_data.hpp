#pragma once
// A whole synthetic game-data folder, made from the format writers, so that
// every command can run without the player's copy of the old game. Each
// area of the game adds its files in a file of its own here.

#include <filesystem>
#include <string>

#include "zvk_core/result.hpp"

namespace zvk_testing::game_data {

// Writes the folder's files under `root`, creating folders as needed and
// replacing files of the same names. Errors name the file.
zvk_core::Result<void, std::string> write_all(const std::filesystem::path& root);

// The front-end pack's HD cup movie, "packs/test.frontend/movies/cup.mp4"
// under `root`, 1280 x 720 with a fanfare, made by the system's ffmpeg.
// Apart from write_all, as it takes a second or two that most tests need
// not spend: true when written, false when there is no ffmpeg; the tool's
// output when it failed.
zvk_core::Result<bool, std::string> write_pack_movie(const std::filesystem::path& root);

// One folder of the whole game data for a test program, written on first
// use and removed when the program ends; the writing's error when it
// failed. Tests that share it must not change it.
const zvk_core::Result<std::filesystem::path, std::string>& shared_folder();

}  // namespace zvk_testing::game_data
