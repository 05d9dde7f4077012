// The zenity picker against a stand-in zenity on the PATH that records its
// arguments and prints what the test asks.

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "gui/pickers.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"

namespace {

using gui::FileFilter;
using gui::PickRequest;
using gui::ZenityPicker;
using Paths = std::vector<std::filesystem::path>;

// Tests steer the script through environment variables, so they also rely on the picker passing
// its environment on to the child.
class ZenityStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        // One argument per NUL-ended record: the separator holds a line break.
        const auto script = dir.write("bin/zenity",
                                      "#!/bin/sh\n"
                                      "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$ZENITY_ARGS\"\n"
                                      "printf '%s' \"$ZENITY_PRINTS\"\n"
                                      "exit \"${ZENITY_STATUS:-0}\"\n");
        // The search along PATH only runs files with execute permission.
        chmod(script.c_str(), 0755);
        // The script's directory comes first, so it wins over an installed zenity.
        env.set("PATH", (dir.path() / "bin").string() + ":/usr/bin:/bin");
        env.set("ZENITY_ARGS", (dir.path() / "args").string());
    }

    // Splits the record file at its NULs, so an argument with a line break stays whole. The script
    // overwrites the file on each run: this gives the latest run's arguments only.
    std::vector<std::string> arguments() const {
        std::ifstream in(dir.path() / "args", std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        std::vector<std::string> out;
        std::string one;
        for (char c : all.str()) {
            if (c == '\0') {
                out.push_back(one);
                one.clear();
            } else {
                one += c;
            }
        }
        return out;
    }

    zvk_testing::TempDir dir;
    zvk_testing::ScopedEnv env;
    ZenityPicker picker;
};

// Matches a whole argument, not a part of one.
bool has(const std::vector<std::string>& args, const std::string& arg) {
    return std::find(args.begin(), args.end(), arg) != args.end();
}

// The second name holds zenity's default separator and must come back as one path. The line break
// at the end must not add a third.
TEST_F(ZenityStandIn, SeveralFilesAskForAFilterAndComeBackWhole) {
    env.set("ZENITY_PRINTS", "/models/a.glb\n/models/odd|name.glb\n");
    const auto got = picker.pick_files({"Add scenery", {{"glTF binary", {"glb"}}}, std::nullopt});
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (Paths{"/models/a.glb", "/models/odd|name.glb"}));
    const auto args = arguments();
    EXPECT_TRUE(has(args, "--file-selection"));
    EXPECT_TRUE(has(args, "--multiple"));
    EXPECT_TRUE(has(args, "--separator=\n"));
    EXPECT_TRUE(has(args, "--file-filter=glTF binary | *.glb"));
    EXPECT_TRUE(has(args, "--title=Add scenery"));
}

// The folder request carries a filter to show that it is dropped, and a folder without a slash to
// show that one is added.
TEST_F(ZenityStandIn, OneFileAndAFolderTakeTheirOwnArguments) {
    env.set("ZENITY_PRINTS", "/packs/My pack\n");
    EXPECT_EQ(picker.pick_folder({"", {{"ignored", {"x"}}}, std::filesystem::path("/packs")}),
              std::filesystem::path("/packs/My pack"));
    auto args = arguments();
    EXPECT_TRUE(has(args, "--directory"));
    EXPECT_TRUE(has(args, "--filename=/packs/"));
    EXPECT_FALSE(has(args, "--multiple"));
    // rfind from position 0 can only match at the start, so this tests for a prefix.
    for (const auto& a : args) EXPECT_EQ(a.rfind("--file-filter", 0), std::string::npos) << a;

    env.set("ZENITY_PRINTS", "/movies/intro.mp4\n");
    EXPECT_EQ(picker.pick_file({"", {{"Movies", {"mp4", "m4v"}}}, std::nullopt}), std::filesystem::path("/movies/intro.mp4"));
    // Read again, because the second run has replaced the first one's record.
    args = arguments();
    EXPECT_FALSE(has(args, "--directory"));
    EXPECT_TRUE(has(args, "--file-filter=Movies | *.mp4 *.m4v"));
}

// Three ways to get nothing. With status 1 the printed path must be ignored; with status 0 an
// empty answer is no choice; the last has no zenity to start.
TEST_F(ZenityStandIn, CancellingOrAMissingZenityAnswersNothing) {
    env.set("ZENITY_PRINTS", "/models/a.glb\n");
    env.set("ZENITY_STATUS", "1");
    EXPECT_FALSE(picker.pick_files({}));
    EXPECT_FALSE(picker.pick_file({}));
    env.set("ZENITY_STATUS", "0");
    env.set("ZENITY_PRINTS", "");
    EXPECT_FALSE(picker.pick_folder({}));

    // The only entry on PATH is a directory the test never creates, so an installed zenity can't
    // be found either.
    env.set("PATH", (dir.path() / "nothing here").string());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(picker.pick_file({}));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("zenity"), std::string::npos);
    // Counting line breaks holds the picker to a single line of complaint.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
