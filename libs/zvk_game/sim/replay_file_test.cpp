#include "zvk_game/sim/replay_file.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_game::sim::ReplayFile;

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ReplayFile, FramesGoToDiskAndTheWholeReplacesTheOldFileOnlyAtTheEnd) {
    const zvk_testing::TempDir dir;
    const fs::path path = dir.write("r.json", "old");
    auto file = ReplayFile::open(path);
    ASSERT_TRUE(file) << file.error().text();
    // More than one block of frames, in pieces of every size.
    std::string frames;
    for (int i = 0; i < 40000; ++i) {
        const std::string piece = (i ? ",[" : "[") + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '1') + "]";
        file->add(piece);
        frames += piece;
    }
    // Nothing new in the folder while the match runs, and the old replay whole.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"r.json"});
    EXPECT_EQ(zvk_testing::text_of(path), "old");

    auto done = file->finish("{\"frames\":[", "]}");
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_EQ(zvk_testing::text_of(path), "{\"frames\":[" + frames + "]}");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"r.json"});
}

TEST(ReplayFile, NoFramesGiveTheHeadAndTail) {
    const zvk_testing::TempDir dir;
    auto file = ReplayFile::open(dir.path() / "r.json");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->finish("{\"frames\":[", "]}"));
    EXPECT_EQ(zvk_testing::text_of(dir.path() / "r.json"), "{\"frames\":[]}");
}

TEST(ReplayFile, APlaceThatCannotBeWrittenFailsAtOnceOrAtTheEnd) {
    const zvk_testing::TempDir dir;
    auto missing = ReplayFile::open(dir.path() / "no-such-folder" / "r.json");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);

    // The folder goes while the match runs: the end fails and leaves nothing.
    const fs::path folder = dir.path() / "gone";
    fs::create_directory(folder);
    auto file = ReplayFile::open(folder / "r.json");
    ASSERT_TRUE(file);
    file->add("[1]");
    fs::remove_all(folder);
    auto done = file->finish("{", "}");
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().code, ENOENT);
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
