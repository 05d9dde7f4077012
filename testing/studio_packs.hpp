#pragma once
// The game data and a pack library of their own for the pack workbench's
// tests: ZVK_LIBRARY points into a fresh folder and no ZVK_PROFILE is set.

#include <filesystem>

#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"

namespace zvk_testing {

// The shared synthetic game data, opened once per test program.
const zvk_assets::vfs::Vfs& studio_game_data();

struct PackLibrary {
    TempDir temp;
    ScopedEnv env;
    PackLibrary();
    std::filesystem::path library() const { return temp.path() / "library"; }
    std::filesystem::path packs() const { return library() / "packs"; }
};

}  // namespace zvk_testing
