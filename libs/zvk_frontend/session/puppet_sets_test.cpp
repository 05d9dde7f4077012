#include <gtest/gtest.h>

#include "testing/btf_writer.hpp"
#include "testing/fas_writer.hpp"
#include "testing/temp_dir.hpp"
#include "testing/vso_assembler.hpp"
#include "zvk_frontend/session/flow.hpp"

namespace {

constexpr std::uint32_t kKey = 0xC0C0;

std::vector<std::uint8_t> clip_set() {
    zvk_testing::fas::Set set;
    zvk_testing::fas::Anim run;
    run.name = "Run";
    run.first_frame = 0;
    run.end_frame = 10;
    run.fps = 30;
    zvk_testing::fas::KeyedChannel ch;
    ch.bone = 0;
    ch.keys = {{100, 0, 0}, {200, 0, 0}};
    ch.times = {0, 10};
    run.codecs[0].keyed = {ch};
    set.anims = {run};
    return zvk_testing::fas::write(set);
}

std::vector<std::uint8_t> triggers() {
    zvk_testing::btf::Btf file;
    zvk_testing::btf::Trigger step;
    step.name = "step";
    file.lists = {{"Run", {step}}};
    return zvk_testing::btf::write(file);
}

struct Puppets {
    zvk_testing::TempDir dir;
    std::optional<zvk_assets::vfs::Vfs> fs;
    zvk_vrell::frontend::PuppetSource source;

    explicit Puppets(std::string_view trigger_bytes_or_empty = {}) {
        dir.write("anims/Menu.FAS", clip_set());
        if (trigger_bytes_or_empty.empty()) dir.write("anims/Menu.btf", triggers());
        else dir.write("anims/Menu.btf", trigger_bytes_or_empty);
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
    EXPECT_FALSE(p.ask(4, "Model"));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string broken = "puppet clips anims/Broken.fas: ";
    ASSERT_NE(err.find(broken), std::string::npos) << err;
    EXPECT_EQ(err.find(broken), err.rfind(broken)) << err;
    EXPECT_NE(err.find("puppet clips P::Nowhere: no file\n"), std::string::npos) << err;
    EXPECT_NE(err.find("puppet clips anims/Model.fpm: not a clip set\n"), std::string::npos) << err;
}

TEST(PuppetSets, TheTriggerFileBesideTheSetIsRead) {
    Puppets p("no triggers here");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(p.ask(1, "Menu"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.starts_with("puppet clips anims/Menu.FAS: ")) << err;
}

}  // namespace
