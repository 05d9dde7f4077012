// The resources root: from the working folder up, then from the program's.
#include "zvk_style/root.hpp"

#include <gtest/gtest.h>

#include "testing/pack_writer.hpp"
#include "testing/temp_dir.hpp"

namespace {
namespace fs = std::filesystem;
using zvk_style::find_root;

TEST(StyleRoot, FindsTheNearestFolderWithTheFontsList) {
    const zvk_testing::TempDir dir;
    const fs::path root = dir.path() / "root";
    zvk_testing::write_file(root, "remastered/fonts.txt", "fonts\n");
    const fs::path deep = root / "one" / "two";
    fs::create_directories(deep);
    // A folder named fonts.txt is no fonts list.
    const fs::path fake = deep / "fake";
    fs::create_directories(fake / "remastered" / "fonts.txt");
    const fs::path other = dir.path() / "other";
    zvk_testing::write_file(other, "remastered/fonts.txt", "fonts\n");
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directories(elsewhere / "bin");

    EXPECT_EQ(find_root(deep, std::nullopt), root);
    EXPECT_EQ(find_root(fake, std::nullopt), root);
    EXPECT_EQ(find_root(root, other / "bin"), root);
    // The working folder first, then the program's folder upwards.
    EXPECT_EQ(find_root(elsewhere / "bin", other / "bin"), other);
    // Nothing anywhere: the working folder itself.
    EXPECT_EQ(find_root(elsewhere / "bin", elsewhere), elsewhere / "bin");
    EXPECT_EQ(find_root(fs::path(), std::nullopt), fs::path());
}

}  // namespace
