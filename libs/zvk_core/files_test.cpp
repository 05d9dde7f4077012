/*
 * Runs the file helpers against real files in a fresh folder for each test, removed at the end.
 * Expected messages are the system's English error texts, so they depend on the platform and
 * locale. The cases cover replacement of an existing file, reported errors, and the size and file
 * type limits of the bounded read.
 */
#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"

#include <cstdlib>
#include <sys/stat.h>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

fs::path temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "zvk_core_test.XXXXXX").string();
    // mkdtemp replaces the X characters inside pattern itself, so pattern holds the real name
    // afterwards.
    const char* dir = ::mkdtemp(pattern.data());
    EXPECT_NE(dir, nullptr);
    return fs::path(pattern);
}

TEST(Files, AtomicWriteReplacesAndLeavesNoTemporary) {
    const fs::path dir = temp_dir();
    const fs::path path = dir / "settings.ron";
    const fs::path temp = zvk_core::with_extension(path, "ron.part");
    EXPECT_EQ(temp.filename(), "settings.ron.part");

    const std::string first = "first", second = "second";
    ASSERT_TRUE(zvk_core::write_atomic(path, temp, zvk_core::as_bytes(first)));
    // The second write has to rename over a file that already exists, the case a first write does
    // not reach.
    ASSERT_TRUE(zvk_core::write_atomic(path, temp, zvk_core::as_bytes(second)));
    auto back = zvk_core::read_file(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->begin(), back->end()), second);
    EXPECT_FALSE(fs::exists(temp));
    fs::remove_all(dir);
}

TEST(Files, ErrorsCarryTheSystemText) {
    const fs::path dir = temp_dir();
    auto missing = zvk_core::read_file(dir / "nope");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "No such file or directory");
    // The folder opens without error, so this message comes from the type check that follows.
    auto folder = zvk_core::read_file(dir);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().text(), "Is a directory");
    // A write into a missing folder fails and reports it.
    auto bad = zvk_core::write_atomic(dir / "x" / "y", dir / "x" / "y.part", {});
    ASSERT_FALSE(bad);
    fs::remove_all(dir);
}

TEST(Files, RegularFileReadsRefuseDevicesPipesAndLargeFiles) {
    const fs::path dir = temp_dir();
    const std::string text = "twelve bytes";
    ASSERT_TRUE(zvk_core::write_atomic(dir / "small", dir / "small.part", zvk_core::as_bytes(text)));
    // The limit equals the length of the text, 12 bytes, and must still be accepted.
    auto small = zvk_core::read_regular_file(dir / "small", 12);
    ASSERT_TRUE(small) << small.error().text();
    EXPECT_EQ(std::string(small->begin(), small->end()), text);

    struct Case {
        fs::path path;
        std::string message;
    };
    // No process writes to this pipe, so a blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const Case cases[] = {
        {dir / "small", "larger than 11 bytes"},
        {"/dev/zero", "not a regular file"},
        {dir / "pipe", "not a regular file"},
        {dir, "Is a directory"},
        {dir / "nope", "No such file or directory"},
    };
    for (const Case& c : cases) {
        // A limit of 11 is one byte short for "small". The other paths have to fail on their type
        // or absence before size matters, and reading /dev/zero would otherwise run up to the
        // limit.
        auto r = zvk_core::read_regular_file(c.path, 11);
        ASSERT_FALSE(r) << c.path;
        EXPECT_EQ(r.error().text(), c.message) << c.path;
    }
    fs::remove_all(dir);
}

}  // namespace
