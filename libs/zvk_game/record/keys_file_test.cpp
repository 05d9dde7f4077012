/*
 * Checks which environment variable decides the folder of the key bindings file, from the
 * strongest to none at all.
 */
#include "zvk_game/record/keys_file.hpp"

#include <gtest/gtest.h>

#include "testing/scoped_env.hpp"

namespace {

using Env = std::optional<std::string>;

// Each case drops the strongest variable left, so the next one must take over. ZVK_SAVE_DIR is
// used as the folder itself, while the other two are only roots that the documents save path is
// added to.
TEST(KeysFile, SaveDirThenUserProfileThenHome) {
    const std::filesystem::path saves = std::filesystem::path("Documents") / "Ovra Games Saves" /
                                        "Tobble Bramwick - Skyhoop WC";
    struct Case {
        Env save_dir, user_profile, home;
        std::optional<std::filesystem::path> file;
    };
    const std::vector<Case> cases = {
        {"/saves", "/users/p", "/home/h", std::filesystem::path("/saves/KeyConfig data")},
        {std::nullopt, "/users/p", "/home/h", "/users/p" / saves / "KeyConfig data"},
        {std::nullopt, std::nullopt, "/home/h", "/home/h" / saves / "KeyConfig data"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        zvk_testing::ScopedEnv env;
        env.set("ZVK_SAVE_DIR", c.save_dir);
        env.set("USERPROFILE", c.user_profile);
        env.set("HOME", c.home);
        EXPECT_EQ(zvk_game::record::keys_file(), c.file) << c.save_dir.value_or("-") << c.home.value_or("-");
    }
}

}  // namespace
