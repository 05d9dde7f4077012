/*
 * Checks the puppet resolver against real files in a temporary folder. The fixture lays out the
 * synthetic clips, adds a broken set and a file of another kind, and assembles a script with four
 * resource records: those three and one name without a file. Each test then asks by id and checks
 * the result and the text on standard error.
 */
#include <gtest/gtest.h>

#include "testing/game_data/areas.hpp"
#include "testing/temp_dir.hpp"
#include "testing/vso_assembler.hpp"
#include "zvk_frontend/session/flow.hpp"

namespace {

// Written as the script's header word and passed as the script in each request; the two must agree
// for a path to be found.
constexpr std::uint32_t kKey = 0xC0C0;

// Members are destroyed in reverse order, so the resolver goes before the file system it refers
// to, and the folder goes last.
struct Puppets {
    zvk_testing::TempDir dir;
    std::optional<zvk_assets::vfs::Vfs> fs;
    zvk_vrell::frontend::PuppetSource source;

    // The synthetic front end's menu clips and triggers under "anims/",
    // the triggers replaced by `triggers` when given.
    explicit Puppets(std::string_view triggers = {}) {
        zvk_testing::game_data::Sink sink(dir.path() / "fe");
        zvk_testing::game_data::write_frontend(sink);
        std::filesystem::create_directories(dir.path() / "anims");
        std::filesystem::rename(dir.path() / "fe/frontend/Puppets/Menu.FAS", dir.path() / "anims/Menu.FAS");
        std::filesystem::rename(dir.path() / "fe/frontend/Puppets/Menu.btf", dir.path() / "anims/Menu.btf");
        std::filesystem::remove_all(dir.path() / "fe");
        if (!triggers.empty()) dir.write("anims/Menu.btf", triggers);
        dir.write("anims/Broken.fas", "not a set");
        dir.write("anims/Model.fpm", "x");
        fs.emplace(std::move(*zvk_assets::vfs::Vfs::open(dir.path())));
        zvk_testing::vso::Assembler a;
        a.header_word(kKey);
        const zvk_testing::vso::ResourceRecord records[] = {
            {1, "P", "Menu", 6, std::nullopt, {}}, {2, "P", "Broken", 6, std::nullopt, {}},
            {3, "P", "Nowhere", 6, std::nullopt, {}}, {4, "P", "Model", 6, std::nullopt, {}}};
        zvk_testing::vso::resource_data(a, records);
        const std::vector<std::vector<std::uint8_t>> scripts = {a.bytes()};
        source = zvk_frontend::session::puppet_sets(
            *fs, zvk_assets::frontend::Resources::build_in(*fs, scripts, {}, {}));
    }
    // The id picks the file; the names only feed the message for a resource without a path.
    std::optional<zvk_vrell::puppet::PuppetSet> ask(std::uint32_t id, std::string name) {
        zvk_formats::vso::Resource r;
        r.id = id;
        r.name = "P";
        r.second = std::move(name);
        return source(kKey, r);
    }
};

TEST(PuppetSets, EachClipSetIsReadOncePerSession) {
    Puppets p;
    testing::internal::CaptureStderr();
    auto first = p.ask(1, "Menu");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->set.size(), 1u);
    // Gone from the disc, still answered: it was kept.
    std::filesystem::remove(p.dir.path() / "anims/Menu.FAS");
    EXPECT_TRUE(p.ask(1, "Menu"));
    EXPECT_FALSE(p.ask(2, "Broken"));
    EXPECT_FALSE(p.ask(2, "Broken"));
    EXPECT_FALSE(p.ask(3, "Nowhere"));
    // This id has a file, but it is refused by its ending before anything is read.
    EXPECT_FALSE(p.ask(4, "Model"));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string broken = "puppet clips anims/Broken.fas: ";
    ASSERT_NE(err.find(broken), std::string::npos) << err;
    // The first and last match being the same place proves that the second request for the broken
    // set printed nothing.
    EXPECT_EQ(err.find(broken), err.rfind(broken)) << err;
    EXPECT_NE(err.find("puppet clips P::Nowhere: no file\n"), std::string::npos) << err;
    EXPECT_NE(err.find("puppet clips anims/Model.fpm: not a clip set\n"), std::string::npos) << err;
}

TEST(PuppetSets, TheTriggerFileBesideTheSetIsRead) {
    // The clips stay good and only the trigger file is spoiled, so the failure comes from the
    // ".btf", though the message names the clip set.
    Puppets p("no triggers here");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(p.ask(1, "Menu"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.starts_with("puppet clips anims/Menu.FAS: ")) << err;
}

}  // namespace
