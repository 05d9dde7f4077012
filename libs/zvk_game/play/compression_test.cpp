/*
 * Checks the compression choice at two levels. The first test runs a table through the pure rule;
 * the others set environment variables and go through the functions that read them, so the lookup
 * of the library folder is covered too. Expected values are whole Compression objects, so each
 * comparison covers both the switch and the cache path.
 */
#include "zvk_game/play/compression.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/scoped_env.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_game::Compression;

const Compression none{};
// Compression on with nowhere to keep the results, which differs from none only in bc7.
const Compression uncached{true, std::nullopt};

TEST(Compression, RuleOverItsInputs) {
    struct Case {
        bool flag;
        std::optional<std::string> zvk_compress;
        std::optional<fs::path> library;
        Compression expected;
    };
    const fs::path lib = "/lib";
    const Compression cached{true, lib / "cache" / "bc7"};
    // The rows with flag true and "0" or no variable show that the variable can't turn off what
    // the flag asks for.
    const std::vector<Case> cases = {
        {false, std::nullopt, lib, none},
        {false, "1 ", lib, none},
        {false, "true", lib, none},
        {false, "", lib, none},
        {false, "0", lib, none},
        {false, "1", lib, cached},
        {false, "1", std::nullopt, uncached},
        {true, std::nullopt, lib, cached},
        {true, "0", lib, cached},
        {true, std::nullopt, std::nullopt, uncached},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zvk_game::compression_for(c.flag, c.zvk_compress, c.library), c.expected)
            << c.flag << " " << c.zvk_compress.value_or("(unset)") << " "
            << (c.library ? c.library->string() : "(no library)");
    }
}

TEST(Compression, ReadsTheVariableAndTheLibraryFolder) {
    zvk_testing::ScopedEnv env;
    env.set("ZVK_LIBRARY", "/tmp/zvk-library");
    env.set("ZVK_COMPRESS", std::nullopt);
    EXPECT_EQ(zvk_game::compression_when(false), none);
    EXPECT_EQ(zvk_game::compression_when(true), (Compression{true, fs::path("/tmp/zvk-library/cache/bc7")}));
    // The empty string is a variable that is set, a different input from the unset one above, yet
    // it must give the same answer.
    for (const char* value : {"1 ", "true", " 1", ""}) {
        env.set("ZVK_COMPRESS", value);
        EXPECT_EQ(zvk_game::compression_when(false), none) << value;
    }
    env.set("ZVK_COMPRESS", "1");
    EXPECT_EQ(zvk_game::compression_when(false), (Compression{true, fs::path("/tmp/zvk-library/cache/bc7")}));

    // No way to name a library folder.
    env.set("ZVK_LIBRARY", std::nullopt);
    // With all three variables cleared no folder is found; compression then stays on but loses its
    // cache.
    env.set("XDG_DATA_HOME", std::nullopt);
    env.set("HOME", std::nullopt);
    EXPECT_EQ(zvk_game::compression_when(false), uncached);
    EXPECT_EQ(zvk_game::compression_when(true), uncached);
}

TEST(Compression, ShadersAreKeptBesideTheCompressedTextures) {
    zvk_testing::ScopedEnv env;
    env.set("ZVK_LIBRARY", "/tmp/zvk-library");
    // ZVK_COMPRESS is unset, so the shader folder is shown not to depend on compression being on.
    env.set("ZVK_COMPRESS", std::nullopt);
    EXPECT_EQ(zvk_game::shader_cache_folder(), fs::path("/tmp/zvk-library/cache/shaders"));
    env.set("ZVK_LIBRARY", std::nullopt);
    env.set("XDG_DATA_HOME", std::nullopt);
    env.set("HOME", std::nullopt);
    EXPECT_EQ(zvk_game::shader_cache_folder(), std::nullopt);
}

}  // namespace
