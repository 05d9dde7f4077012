/*
 * Checks the text form of a crop map and the life of its file on disk. The first two tests stay in
 * memory, passing maps and text through to_ron and from_ron; the others work in a temporary
 * folder, where spill plants contents directly and slurp reads the bytes back without the parser.
 * The last test changes process-wide limits, so it restores them before it judges the result.
 */
#include "zvk_frontend/crops/file.hpp"

#include <cctype>
#include <cmath>
#include <limits>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"

namespace zvk_frontend::crops {
namespace {

// A file that can't be opened gives an empty string, not an error.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spill(const std::filesystem::path& p, std::string_view text) {
    std::ofstream(p, std::ios::binary) << text;
}

const CropMap& sample() {
    // The map sorts these by byte value, so capital "Emblem" comes before "empty" and "panel". The
    // fractions, such as 6.125, are exact in binary and survive the text form unchanged.
    static const CropMap map = {
        {"panel", Crop{"frontend/menu/panel.fsh", {{0.5f, 1.0f}, {63.25f, 1.0f}, {63.25f, 30.0f}}, false}},
        {"Emblem", Crop{"Sign.PNG", {{1, 2}, {3, 4}, {5, 6.125f}}, true}},
        {"empty", Crop{}},
    };
    return map;
}

TEST(CropsFile, WritesTheTextFormInByteOrder) {
    // Whole numbers keep their ".0", an outside of false is left out, and an empty point list
    // stays on one line.
    EXPECT_EQ(to_ron(sample()),
              "{\n"
              "    \"Emblem\": (\n"
              "        texture: \"Sign.PNG\",\n"
              "        points: [\n"
              "            (1.0, 2.0),\n"
              "            (3.0, 4.0),\n"
              "            (5.0, 6.125),\n"
              "        ],\n"
              "        outside: true,\n"
              "    ),\n"
              "    \"empty\": (\n"
              "        texture: \"\",\n"
              "        points: [],\n"
              "    ),\n"
              "    \"panel\": (\n"
              "        texture: \"frontend/menu/panel.fsh\",\n"
              "        points: [\n"
              "            (0.5, 1.0),\n"
              "            (63.25, 1.0),\n"
              "            (63.25, 30.0),\n"
              "        ],\n"
              "    ),\n"
              "}\n");
    EXPECT_EQ(from_ron(to_ron(sample())), sample());
    EXPECT_EQ(from_ron(to_ron({})), CropMap{});

    // Numbers that are not finite and names that need escapes read back too.
    const float inf = std::numeric_limits<float>::infinity();
    // NaN equals nothing, itself included, so this map can't be compared whole; the fields are
    // checked one by one below. Minus zero equals zero, hence signbit.
    const CropMap odd = {{"a \"b\"\n\u00e9", Crop{"x\\y", {{std::nanf(""), -inf}, {inf, -0.0f}, {1e-38f, 3e38f}}, true}}};
    const auto back = from_ron(to_ron(odd));
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(back->size(), 1u);
    const auto& [name, crop] = *back->begin();
    EXPECT_EQ(name, odd.begin()->first);
    EXPECT_EQ(crop.texture, "x\\y");
    ASSERT_EQ(crop.points.size(), 3u);
    EXPECT_TRUE(std::isnan(crop.points[0].x));
    EXPECT_EQ(crop.points[0].y, -inf);
    EXPECT_EQ(crop.points[1].x, inf);
    EXPECT_TRUE(std::signbit(crop.points[1].y));
    EXPECT_EQ(crop.points[2], (Point{1e-38f, 3e38f}));
}

TEST(CropsFile, ReadsWhatPeopleWrite) {
    struct Case {
        const char* text;
        CropMap map;
    };
    // Covers an optional type name, whole numbers for floats, an unknown field that is skipped,
    // missing fields that keep their defaults, and a line comment.
    const std::vector<Case> cases = {
        {R"({"a": Crop(texture: "t", points: [(1, 2), (3.5, 4)], outside: false)})",
         {{"a", Crop{"t", {{1, 2}, {3.5f, 4}}, false}}}},
        {R"({"a": (colour: 3, outside: true), "b": ()})", {{"a", Crop{"", {}, true}}, {"b", Crop{}}}},
        {"// crops\n{\"x\": (points: [(0.1, 0.2)])}", {{"x", Crop{"", {{0.1f, 0.2f}}, false}}}},
        {"{}", {}},
    };
    for (const Case& c : cases) {
        auto map = from_ron(c.text);
        ASSERT_TRUE(map) << c.text << ": " << map.error();
        EXPECT_EQ(*map, c.map) << c.text;
    }
    for (const char* bad : {"{\"a\": (points: [(1, 2, 3)])}", "{\"a\": (outside: 1)}", "[1]", "{1: ()}",
                            "{\"a\": Other()}", "{\"a\": (texture: \"t\""}) {
        auto map = from_ron(bad);
        ASSERT_FALSE(map) << bad;
        EXPECT_NE(map.error().find(':'), std::string::npos) << map.error();
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(map.error()[0]))) << map.error();
    }
}

TEST(CropsFile, ReadNeverFails) {
    zvk_testing::TempDir dir;
    EXPECT_TRUE(read(dir.path()).empty());
    EXPECT_TRUE(read(dir.path() / "missing").empty());

    spill(dir.path() / "crops.ron", "{\"a\": (points: 3)}");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(read(dir.path()).empty());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind((dir.path() / "crops.ron").string() + ": 1:", 0), 0u) << err;
    EXPECT_TRUE(err.ends_with("; no crops\n")) << err;

    // The byte 0xff can't occur in UTF-8. Such a file yields no crops and, unlike the parse error
    // above, no line on standard error.
    spill(dir.path() / "crops.ron", "{\"\xff\": ()}");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(read(dir.path()).empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(CropsFile, WritesReplacesAndRemoves) {
    zvk_testing::TempDir dir;
    const auto folder = dir.path() / "packs" / "p" / "screens";
    auto written = write(folder, sample());
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_EQ(*written, folder / "crops.ron");
    EXPECT_EQ(slurp(*written), to_ron(sample()));
    EXPECT_EQ(read(folder), sample());

    const CropMap one = {{"only", Crop{"t", {{1, 1}, {2, 2}, {3, 1}}, false}}};
    ASSERT_TRUE(write(folder, one));
    EXPECT_EQ(read(folder), one);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file";

    ASSERT_TRUE(write(folder, {}));
    EXPECT_FALSE(std::filesystem::exists(folder / "crops.ron"));
    // The file is already gone; removing it again still succeeds and returns the same path.
    auto again = write(folder, {});
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, folder / "crops.ron");

    // A folder that can't be made is the system's error.
    spill(dir.path() / "file", "x");
    auto blocked = write(dir.path() / "file" / "screens", one);
    ASSERT_FALSE(blocked);
    EXPECT_FALSE(blocked.error().text().empty());
}

TEST(CropsFile, AFailedWriteLeavesThePreviousFileWhole) {
    zvk_testing::TempDir dir;
    ASSERT_TRUE(write(dir.path(), sample()));
    const std::string before = slurp(dir.path() / "crops.ron");

    CropMap big;
    // 200 crops of 50 points at 24 bytes a line come to about 240 kB, far beyond the 4096 byte
    // limit below.
    for (int i = 0; i < 200; ++i) big[std::to_string(i)] = Crop{"t", std::vector<Point>(50, Point{1, 2}), false};

    // A disk that fills up after 4 KiB: the write fails part way.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default; ignored, it lets the
    // write return an error instead.
    auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit drops; the hard one stays, so the old value can be set again without
    // privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    auto failed = write(dir.path(), big);
    // Restored before the assertions, because a failing ASSERT leaves the test and the limit would
    // hold for the rest of the process.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);

    ASSERT_FALSE(failed);
    EXPECT_EQ(slurp(dir.path() / "crops.ron"), before);
    EXPECT_EQ(read(dir.path()), sample());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file";
}

}  // namespace
}  // namespace zvk_frontend::crops
