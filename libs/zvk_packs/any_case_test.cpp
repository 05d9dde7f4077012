/*
 * Runs find_any_case and files_in on files written to temporary folders. Each test writes its own
 * files first and then compares the returned paths, so a match has to come back in the spelling on
 * disk, not in the one asked for.
 */
#include "zvk_packs/any_case.hpp"

#include <gtest/gtest.h>

#include "testing/pack_writer.hpp"
#include "testing/temp_dir.hpp"

namespace zvk_packs {
namespace {

namespace fs = std::filesystem;
using zvk_testing::write_file;

TEST(AnyCase, FindsFilesWhateverTheirCase) {
    zvk_testing::TempDir tmp;
    const fs::path f = tmp.path();
    write_file(f, "textures/a.png");
    write_file(f, "Deep/Er/File.TXT");
    write_file(f, "\xc3\x89t\xc3\xa9.png");  // "Été.png"

    // In UTF-8, É is c3 89 and é is c3 a9: the second bytes differ by 0x20, as the two cases of an
    // ASCII letter do, yet they must not match.
    const std::pair<const char*, std::optional<fs::path>> cases[] = {
        {"Textures/A.PNG", f / "textures/a.png"},
        {"textures/a.png", f / "textures/a.png"},
        {"deep/er/file.txt", f / "Deep/Er/File.TXT"},
        {"textures", std::nullopt},        // folders are never found
        {"", std::nullopt},
        {"textures/../textures/a.png", std::nullopt},
        {"../a.png", std::nullopt},
        {"textures/b.png", std::nullopt},
        {"a.png/x", std::nullopt},
        {"\xc3\x89t\xc3\xa9.PNG", f / "\xc3\x89t\xc3\xa9.png"},
        {"\xc3\xa9t\xc3\xa9.png", std::nullopt},  // only ASCII letters fold
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(find_any_case(f, name), expected) << name;
}

TEST(AnyCase, ExactCaseWinsOverListingOrder) {
    zvk_testing::TempDir tmp;
    write_file(tmp.path(), "x.png");
    write_file(tmp.path(), "X.png");
    EXPECT_EQ(find_any_case(tmp.path(), "x.png"), tmp.path() / "x.png");
    EXPECT_EQ(find_any_case(tmp.path(), "X.png"), tmp.path() / "X.png");
    // Neither file has this exact spelling, so the listing decides, and its order is not fixed.
    const auto either = find_any_case(tmp.path(), "X.PNG");
    ASSERT_TRUE(either);
    EXPECT_TRUE(*either == tmp.path() / "x.png" || *either == tmp.path() / "X.png");
}

TEST(AnyCase, FilesInListsRegularFilesSorted) {
    zvk_testing::TempDir tmp;
    const fs::path f = tmp.path();
    EXPECT_TRUE(files_in(f / "missing").empty());
    write_file(f, "b");
    write_file(f, "a");
    write_file(f, "c/inner");
    write_file(f, "B");
    fs::create_symlink(f / "a", f / "link-to-a");
    fs::create_symlink(f / "gone", f / "broken");
    fs::create_symlink(f / "c", f / "link-to-c");
    // Bytewise order puts "B" (0x42) before "a" (0x61). Links are followed, so the one to a file
    // counts while the broken one and the one to a folder do not; c/inner is absent because
    // subfolders are not entered.
    EXPECT_EQ(files_in(f), (std::vector<fs::path>{f / "B", f / "a", f / "b", f / "link-to-a"}));
    EXPECT_TRUE(files_in(f / "a").empty());  // a file is not a folder
}

}  // namespace
}  // namespace zvk_packs
