/*
 * Checks how shader lists and stadium settings are read, written and reported on, how slot stems
 * are formed, and in which order a stack's entries are gathered. The file tests work on real files
 * in a temporary folder, mostly by writing a small ron text, reading it through the public
 * functions and comparing the result. Round trips compare both the values and the exact text, so a
 * change in the writer's layout shows up here. The stack test relies on three_packs, whose pack
 * names are built into the expected entries.
 */
#include "zvk_packs/shader_list.hpp"

#include <gtest/gtest.h>

#include "testing/pack_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_packs/stadium_config.hpp"

namespace zvk_packs {
namespace {

using zvk_testing::TempDir;
using zvk_testing::write_file;

using zvk_testing::text_of;

TEST(ShaderList, ReadsDefaultsAndSkipsUnknownFields) {
    TempDir dir;
    // The folder itself does not exist, which must give the same empty list as a folder without
    // the file.
    auto missing = ShaderList::read(dir.path() / "nothing");
    ASSERT_TRUE(missing) << missing.error().text();
    EXPECT_EQ(*missing, ShaderList{});

    write_file(dir.path(), "a/shaders.ron", "Shaders()");
    auto empty = ShaderList::read(dir.path() / "a");
    ASSERT_TRUE(empty) << empty.error().text();
    EXPECT_EQ(*empty, ShaderList{});

    // Several liberties in one text: the outer record and the material have no name, "colour" and
    // "extra" are unknown fields, and the parameter 1 is an integer where a float is wanted.
    write_file(dir.path(), "b/shaders.ron",
               "(colour: 3, materials: [(file: \"Water/Ripple.wgsl\", textures: [\"stadium/water*\"], extra: 1)],"
               " post: [Post(params: [1, 2.5])])");
    auto list = ShaderList::read(dir.path() / "b");
    ASSERT_TRUE(list) << list.error().text();
    ASSERT_EQ(list->materials.size(), 1u);
    EXPECT_EQ(list->materials[0].file, "Water/Ripple.wgsl");
    EXPECT_EQ(list->materials[0].textures, std::vector<std::string>{"stadium/water*"});
    EXPECT_TRUE(list->materials[0].materials.empty());
    ASSERT_EQ(list->post.size(), 1u);
    // The post pass gives no `file`, and the read still succeeds with an empty string rather than
    // an error.
    EXPECT_EQ(list->post[0].file, "");
    EXPECT_EQ(list->post[0].params, (std::vector<float>{1.0f, 2.5f}));
}

TEST(ShaderList, ErrorsNameTheFileAndThePlace) {
    TempDir dir;
    struct Case {
        const char* text;
        const char* expected;  // after "{file}: "
    };
    // Places are "line:column", both counted from 1. In the first text "Shaders(" takes columns 1
    // to 8 and "post: [], " takes 9 to 18, so the second `post` starts at 19. The last text has
    // eight characters, so its error lies just past the end, at 9.
    const Case cases[] = {
        {"Shaders(post: [], post: [])", "1:19: "},  // a field given twice
        {"Stadium()", "1:1: "},                      // another record's name
        {"Shaders(materials: [Post()])", "1:21: "},  // an item of another record
        {"Shaders(post: [(params: [\"x\"])])", "1:26: "},
        {"Shaders(", "1:9: "},
    };
    for (const Case& c : cases) {
        const auto file = write_file(dir.path(), "s/shaders.ron", c.text);
        auto list = ShaderList::read(dir.path() / "s");
        ASSERT_FALSE(list) << c.text;
        // rfind with position 0 looks only at the start of the text, so this tests for a prefix.
        // The wording after the place is left open.
        EXPECT_EQ(list.error().text().rfind(file.string() + ": " + c.expected, 0), 0u)
            << c.text << " gave " << list.error().text();
    }
    // The byte 0xff cannot occur in UTF-8. This fails while the file is being read, before
    // parsing, so the message has no line and column.
    write_file(dir.path(), "u/shaders.ron", "Shaders(post: [\xff])");
    auto not_utf8 = ShaderList::read(dir.path() / "u");
    ASSERT_FALSE(not_utf8);
    EXPECT_EQ(not_utf8.error().text(), (dir.path() / "u/shaders.ron").string() + ": stream did not contain valid UTF-8");
}

TEST(ShaderList, WritesPrettyTextThatReadsBack) {
    TempDir dir;
    const auto folder = dir.path() / "new/shaders";
    ASSERT_TRUE(ShaderList{}.write(folder));  // makes the folders
    auto text = text_of(folder / "shaders.ron");
    EXPECT_EQ(text.rfind("Shaders(", 0), 0u);
    EXPECT_EQ(text.back(), '\n');
    // The temporary file must be gone after a successful write, since it is renamed over the real
    // one.
    EXPECT_FALSE(std::filesystem::exists(folder / "shaders.ron.part"));

    ShaderList list;
    // The C++ literal stands for a\b*, and the second pattern contains quote marks, so both need
    // escaping in the written text.
    list.materials.push_back({"glow.wgsl", {"a\\b*", "\"quoted\""}, {"neon_?"}});
    list.materials.push_back({"b.wgsl", {}, {}});
    // These floats are hard to print: 0.1 has no exact binary form, 1e-7 is very small, and
    // 3.4028235e38 is the largest finite float. The whole list is compared with ==, so each must
    // read back to the same float.
    list.post.push_back({"grade.wgsl", {0.1f, -2.0f, 1e-7f, 3.4028235e38f}});
    ASSERT_TRUE(list.write(folder));
    auto back = ShaderList::read(folder);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, list);
    // Numbers are expected without an exponent and with a decimal point, as in "-2.0", and the
    // last item of a list or record also has a comma after it.
    EXPECT_EQ(list.to_text(),
              "Shaders(\n"
              "    materials: [\n"
              "        Material(\n"
              "            file: \"glow.wgsl\",\n"
              "            textures: [\n"
              "                \"a\\\\b*\",\n"
              "                \"\\\"quoted\\\"\",\n"
              "            ],\n"
              "            materials: [\n"
              "                \"neon_?\",\n"
              "            ],\n"
              "        ),\n"
              "        Material(\n"
              "            file: \"b.wgsl\",\n"
              "            textures: [],\n"
              "            materials: [],\n"
              "        ),\n"
              "    ],\n"
              "    post: [\n"
              "        Post(\n"
              "            file: \"grade.wgsl\",\n"
              "            params: [\n"
              "                0.1,\n"
              "                -2.0,\n"
              "                0.0000001,\n"
              "                340282350000000000000000000000000000000.0,\n"
              "            ],\n"
              "        ),\n"
              "    ],\n"
              ")\n");
}

TEST(StadiumConfig, ReadsDefaultsAndWritesInAnExistingFolder) {
    TempDir dir;
    auto missing = StadiumConfig::read(dir.path());
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, StadiumConfig{});
    EXPECT_EQ(missing->sky_scale, 6.0f);
    EXPECT_EQ(missing->far, 8000.0f);

    write_file(dir.path(), "arena/stadium.ron", "(far: 12000)");
    // Only `far` is given, and as an integer; the other three fields must keep the defaults seen
    // above.
    auto far_only = StadiumConfig::read(dir.path() / "arena");
    ASSERT_TRUE(far_only) << far_only.error().text();
    EXPECT_EQ(*far_only, (StadiumConfig{false, false, 6.0f, 12000.0f}));

    const StadiumConfig c{true, false, 2.5f, 0.1f};
    ASSERT_TRUE(c.write(dir.path() / "arena"));
    EXPECT_EQ(StadiumConfig::read(dir.path() / "arena").value(), c);
    EXPECT_EQ(c.to_text(), "Stadium(\n    hoops: true,\n    flags: false,\n    sky_scale: 2.5,\n    far: 0.1,\n)\n");

    // Unlike ShaderList::write, this write does not make the folder, so it must fail and name the
    // file it could not write.
    auto no_folder = c.write(dir.path() / "gone");
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error().text().rfind((dir.path() / "gone/stadium.ron").string() + ": ", 0), 0u);

    // The place is that of the value, not of the field name: "Stadium(hoops: " is 15 characters
    // long, so the 1 stands at column 16.
    write_file(dir.path(), "bad/stadium.ron", "Stadium(hoops: 1)");
    auto bad = StadiumConfig::read(dir.path() / "bad");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text().rfind((dir.path() / "bad/stadium.ron").string() + ": 1:16: ", 0), 0u)
        << bad.error().text();
}

// The pairs cover a folder prefix, a doubled suffix, an upper-case suffix that stays, a backslash
// that does not split the name, and a name that is nothing but the suffix.
TEST(ShaderList, SlotStems) {
    const std::pair<const char*, const char*> cases[] = {
        {"Water/Ripple.wgsl", "ripple"}, {"grade.wgsl.wgsl", "grade"}, {"a/Glow.wgsl", "glow"},
        {"Glow.WGSL", "glow.wgsl"},      {"x\\Y.wgsl", "x\\y"},        {".wgsl", ""},
    };
    for (const auto& [file, stem] : cases)
        EXPECT_EQ(shader_stem(file), stem) << file;
    EXPECT_EQ((MaterialShaderEntry{"Water/Ripple.wgsl", {}, {}}.slot()), "shader/material/ripple");
    EXPECT_EQ((PostPassEntry{"grade.wgsl.wgsl", {}}.slot("demo.pack")), "shader/post/demo.pack/grade");
}

// Packs a (top), b and c (bottom), each with one material shader and one
// post pass named after it, and d, whose list is broken.
Stack three_packs(const TempDir& dir) {
    // Folder names and ids are tied together: pack "t.a" lives in "packs/a", which the gathering
    // test uses to work out each entry's folder.
    const auto packs = dir.path() / "packs";
    for (const char* name : {"a", "b", "c", "d"}) {
        const std::string id = std::string("t.") + name;
        zvk_testing::write_pack(packs / name, {.id = id});
        write_file(packs / name, "shaders/shaders.ron",
                   std::string(name) == "d"
                       ? "Shaders(post: oops)"
                       : "Shaders(materials: [(file: \"" + std::string(name) + ".wgsl\")], post: [(file: \"" + name +
                             "1.wgsl\"), (file: \"" + name + "2.wgsl\")])");
    }
    Profile profile;
    profile.packs_dir = packs;
    // The first pack listed is the top one. The broken pack stands between two good ones, so the
    // test shows that the walk goes on past it.
    profile.packs = {{"t.a", true}, {"t.d", true}, {"t.b", true}, {"t.c", true}};
    return Stack::from_profile(profile, std::nullopt);
}

TEST(ShaderList, StackGathersPostBottomUpAndMaterialsTopDown) {
    TempDir dir;
    const Stack stack = three_packs(dir);
    // The pack with the broken list is still part of the stack; it is left out only when the
    // entries are gathered.
    ASSERT_EQ(stack.packs.size(), 4u);

    std::vector<std::string> post;
    for (const auto& e : post_passes(stack)) {
        post.push_back(e.pack_id + " " + e.entry.file);
        // substr(2) cuts the "t." off the id, so "t.c" gives the folder "c".
        EXPECT_EQ(e.folder, dir.path() / "packs" / e.pack_id.substr(2) / "shaders");
    }
    EXPECT_EQ(post, (std::vector<std::string>{"t.c c1.wgsl", "t.c c2.wgsl", "t.b b1.wgsl", "t.b b2.wgsl",
                                              "t.a a1.wgsl", "t.a a2.wgsl"}));

    std::vector<std::string> materials;
    for (const auto& e : material_shaders(stack))
        materials.push_back(e.pack_id + " " + e.entry.file);
    // The packs come in the opposite order to the post passes, from the same stack.
    EXPECT_EQ(materials, (std::vector<std::string>{"t.a a.wgsl", "t.b b.wgsl", "t.c c.wgsl"}));
}

}  // namespace
}  // namespace zvk_packs
