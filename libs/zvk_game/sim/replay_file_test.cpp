/*
 * Runs ReplayFile against real temporary folders and checks both the bytes of the finished file
 * and the names left beside it. The tests cover a long run with interleaved writes, a replay
 * without frames, one dropped before finish, and folders that are missing or vanish.
 */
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

// Sorted because a directory is listed in no particular order.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ReplayFile, FramesGoAfterTheRestAndTheWholeReplacesTheOldFileOnlyAtTheEnd) {
    const zvk_testing::TempDir dir;
    const fs::path path = dir.write("r.json", "old");
    auto file = ReplayFile::open(path);
    ASSERT_TRUE(file) << file.error().text();
    file->add("{\"events\":[");
    // More than one block of frames and of the rest, in pieces of every size.
    std::string frames, events;
    for (int i = 0; i < 40000; ++i) {
        // The filler runs from 0 to 96 digits, about 48 on average, so the 40000 pieces come to
        // over 2 MB for each output. Both buffers therefore pass the 1 MiB block and are written
        // during the loop, with a rest left for finish.
        const std::string piece = (i ? ",[" : "[") + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '1') + "]";
        file->add_frame(piece);
        frames += piece;
        file->add(piece + "e");
        events += piece + "e";
    }
    file->add("],\"frames\":[");
    // While the run goes on: the old replay whole, and no scratch file to see.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"r.json", "r.json.part"}));
    // The old text must survive although more than a block has already been written to the part
    // file.
    EXPECT_EQ(zvk_testing::text_of(path), "old");

    auto done = file->finish("]}");
    ASSERT_TRUE(done) << done.error().text();
    // A plain comparison, so a mismatch doesn't print megabytes of text.
    EXPECT_TRUE(zvk_testing::text_of(path) == "{\"events\":[" + events + "],\"frames\":[" + frames + "]}");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"r.json"});
}

TEST(ReplayFile, NoFramesAndAnUnfinishedReplay) {
    const zvk_testing::TempDir dir;
    {
        auto file = ReplayFile::open(dir.path() / "r.json");
        ASSERT_TRUE(file);
        file->add("{\"frames\":[");
        // With no frames the scratch file is empty, and the tail follows directly on what add
        // gave.
        ASSERT_TRUE(file->finish("]}"));
    }
    EXPECT_EQ(zvk_testing::text_of(dir.path() / "r.json"), "{\"frames\":[]}");

    // A run that ends without finishing leaves the old replay and nothing else.
    {
        auto file = ReplayFile::open(dir.path() / "r.json");
        ASSERT_TRUE(file);
        file->add("{\"frames\":[");
        // Leaving the scope without finish runs the destructor, which has to remove the part file.
        file->add_frame("[1]");
    }
    EXPECT_EQ(zvk_testing::text_of(dir.path() / "r.json"), "{\"frames\":[]}");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"r.json"});
}

TEST(ReplayFile, APlaceThatCannotBeWrittenFailsAtOnceOrAtTheEnd) {
    const zvk_testing::TempDir dir;
    auto missing = ReplayFile::open(dir.path() / "no-such-folder" / "r.json");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);

    // The folder goes while the match runs: the end fails.
    const fs::path folder = dir.path() / "gone";
    fs::create_directory(folder);
    auto file = ReplayFile::open(folder / "r.json");
    ASSERT_TRUE(file);
    // Both texts are far below a block and stay in memory until finish.
    file->add("{");
    file->add_frame("[1]");
    // The open descriptors outlive their names, so the writes in finish still succeed and it is
    // the rename that reports ENOENT.
    fs::remove_all(folder);
    auto done = file->finish("}");
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().code, ENOENT);
    // A failed finish must not bring the folder back.
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
