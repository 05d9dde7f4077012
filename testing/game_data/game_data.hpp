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
//
// Writing takes seconds, and a test run starts hundreds of test processes
// that each want the folder: when the environment names a `cache_variable`
// folder that `write_cache` filled, its copy is copied instead.
zvk_core::Result<void, std::string> write_all(const std::filesystem::path& root);

// The environment variable of that folder (set by CTest for the test
// programs, once the zvk_game_data_cache program has filled it).
inline constexpr const char* cache_variable = "ZVK_GAME_DATA_CACHE";

// Writes the folder's files afresh to `folder`/"data", whole or not at all:
// a copy left by an earlier run is replaced only once the new one is
// complete.
zvk_core::Result<void, std::string> write_cache(const std::filesystem::path& folder);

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
