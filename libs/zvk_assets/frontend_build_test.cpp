/*
 * Builds a resource table from small assembled scripts over a temporary folder and checks each
 * table against what the scripts say. The scripts overlap on purpose: ids recur across and within
 * scripts, one script is unreadable, and the runner gives valid, out-of-range and missing answers.
 * A second build without a runner and a copy of the table cover the defaults and the sharing of
 * `chosen`.
 */
#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"
#include "testing/vso_assembler.hpp"
#include "zvk_assets/frontend.hpp"

namespace {

using zvk_assets::frontend::Candidate;
using zvk_assets::frontend::Resources;
using zvk_assets::frontend::ScriptKey;
using zvk_testing::vso::ResourceChoice;
using zvk_testing::vso::ResourceRecord;

std::vector<std::uint8_t> script(std::uint32_t key, const std::vector<ResourceRecord>& records) {
    zvk_testing::vso::Assembler a;
    a.header_word(key);
    zvk_testing::vso::resource_data(a, records);
    return a.bytes();
}

ResourceRecord res(std::uint32_t id, std::string package, std::string name, std::uint32_t kind) {
    return {id, std::move(package), std::move(name), kind, std::nullopt, {}};
}

// The record's own name is "own", so a lookup that ends at own.fsh shows that no choice was
// applied.
ResourceRecord chosen(std::uint32_t id, std::uint32_t selector, std::vector<ResourceChoice> choices) {
    return {id, "FE_Menu", "own", 0, selector, std::move(choices)};
}

TEST(Discovery, FillsTheTableAsTheScriptsSay) {
    zvk_testing::TempDir dir;
    // "pic.fsh" and "dup.fsh" each exist in two folders, to exercise the group's folder and the
    // candidate list. The content is irrelevant, as only the names are looked at.
    for (const char* f : {"frontend/Menu/pic.fsh", "frontend/Menu/own.fsh", "frontend/Menu/fr.fsh",
                          "frontend/Menu/us.fsh", "frontend/Common/Fonts/Latin/f12.ffn",
                          "frontend/Common/Fonts/Ital/f16.ffn", "one/dup.fsh", "two/dup.fsh", "stuff/fade.wpe",
                          "elsewhere/pic.fsh"})
        dir.write(f, "x");
    auto fs = zvk_assets::vfs::Vfs::open(dir.path());
    ASSERT_TRUE(fs);

    // Answer 0 picks "us" and answer 1 picks "fr".
    const std::vector<ResourceChoice> two = {{"FE_Menu", "us", 0}, {"FE_Menu", "fr", 0}};
    const std::vector<std::vector<std::uint8_t>> scripts = {
        script(0xA, {res(1, "FE_Menu", "pic", 0), res(2, "Fonts", "f12", 1), chosen(3, 0x111, two),
                     chosen(4, 0x222, two), chosen(5, 0x333, two), chosen(6, 0x444, two),
                     res(9, "Pk", "dup", 0)}),
        {1, 2, 3},  // does not read, and still takes number 1
        script(0xB, {res(1, "Any", "FADE.wpe", 5), res(7, "A_Fonts", "f12", 1),
                     res(8, "ItalFonts", "f16", 1), chosen(10, 0x555, two)}),
        // Resource 12 is first found in the last script; of script 0xC's
        // two resources 13 only the first is kept.
        script(0xC, {res(12, "FE_Menu", "missing", 0), res(13, "FE_Menu", "pic", 0), res(13, "FE_Menu", "us", 0)}),
        script(0xD, {res(12, "FE_Menu", "own", 0)}),
    };
    // Records each call, so that the order and the script numbers can be checked as well as the
    // results.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
    const auto runner = [&](std::uint32_t number, std::uint32_t hash) -> std::optional<std::uint32_t> {
        calls.emplace_back(number, hash);
        switch (hash) {
        case 0x111: return 1;
        case 0x222: return 2;  // one past the last choice
        case 0x444: return 0xFFFFFFFF;  // -1
        case 0x555: return 0;
        default: return std::nullopt;  // the loader failed
        }
    };
    const std::map<std::string, std::vector<std::string>> folders = {{"Pk", {"one", "two"}}};
    const Resources r = Resources::build_in(*fs, scripts, runner, folders);

    using Calls = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // Script 0xB is called with number 2 because the unreadable one before it keeps its position.
    // Each selector is asked for once.
    EXPECT_EQ(calls, (Calls{{0, 0x111}, {0, 0x222}, {0, 0x333}, {0, 0x444}, {2, 0x555}}));
    // The first script decides kinds, columns and paths; per-script entries stay.
    EXPECT_EQ(r.kinds.at(1), 0u);
    // Resource 1 opens script 0xA, so its columns are all seven ids there; resource 9 closes it
    // and has only itself.
    EXPECT_EQ(r.choices.at(1), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 9}));
    EXPECT_EQ(r.choices.at(9), (std::vector<std::uint32_t>{9}));
    EXPECT_EQ(r.paths.at(1), "frontend/Menu/pic.fsh");
    EXPECT_EQ(r.script_choices.at(ScriptKey{0xB, 1}), (std::vector<std::uint32_t>{1, 7, 8, 10}));
    // Id 1 means another file in script 0xB. "Any" names no folder, so the file comes from the
    // index, where "FADE.wpe" is looked up in lower case.
    EXPECT_EQ(r.found.at(ScriptKey{0xB, 1}).path, "stuff/fade.wpe");
    EXPECT_EQ(r.found.at(ScriptKey{0xA, 1}).name, "pic");
    EXPECT_EQ(r.paths.at(12), "frontend/Menu/own.fsh");
    // Script 0xC keeps its entry without a path, although the table by id took one from script
    // 0xD.
    EXPECT_EQ(r.found.at(ScriptKey{0xC, 12}).path, std::nullopt);
    EXPECT_EQ(r.found.at(ScriptKey{0xD, 12}).path, "frontend/Menu/own.fsh");
    // The distinct ids are 1 to 10, 12 and 13.
    EXPECT_EQ(r.kinds.size(), 12u);
    EXPECT_EQ(r.paths.at(13), "frontend/Menu/pic.fsh");
    EXPECT_EQ(r.found.at(ScriptKey{0xC, 13}).name, "pic");
    // The repeated id still fills a column of its own, though only its first record made an entry.
    EXPECT_EQ(r.script_choices.at(ScriptKey{0xC, 13}), (std::vector<std::uint32_t>{13, 13}));
    // Fonts: a set only from a plain name before "Fonts".
    EXPECT_EQ(r.paths.at(2), "frontend/Common/Fonts/Latin/f12.ffn");
    // The underscore in "A_Fonts" rules out a family name, so the Latin set is used.
    EXPECT_EQ(r.found.at(ScriptKey{0xB, 7}).path, "frontend/Common/Fonts/Latin/f12.ffn");
    EXPECT_EQ(r.paths.at(8), "frontend/Common/Fonts/Ital/f16.ffn");
    // Choices: only an answer in range picks; a failed loader keeps its choices.
    EXPECT_EQ(*r.chosen, (zvk_assets::frontend::ByScript<std::size_t>{{{0xA, 3}, 1}, {{0xB, 10}, 0}}));
    EXPECT_EQ(r.paths.at(3), "frontend/Menu/fr.fsh");
    EXPECT_EQ(r.paths.at(4), "frontend/Menu/own.fsh");
    EXPECT_EQ(r.paths.at(6), "frontend/Menu/own.fsh");
    EXPECT_EQ(r.paths.at(10), "frontend/Menu/us.fsh");
    ASSERT_TRUE(r.alternatives.contains(ScriptKey{0xA, 5}));
    // The failed call for resource 5 does not stop both of its alternatives from being resolved.
    EXPECT_EQ(r.alternatives.at(ScriptKey{0xA, 5}).found.size(), 2u);
    EXPECT_EQ(r.alternatives.at(ScriptKey{0xA, 5}).found[1].path, "frontend/Menu/fr.fsh");
    // Two folders of a package.
    EXPECT_EQ(r.paths.at(9), "one/dup.fsh");
    // Both folders are kept in the order given for "Pk", and the default path above comes from the
    // first.
    EXPECT_EQ(r.candidates.at(9), (std::vector<Candidate>{{"one", "one/dup.fsh"}, {"two", "two/dup.fsh"}}));
    EXPECT_EQ(r.folders, (zvk_assets::frontend::Folders{{"Pk", {"one", "two"}}}));
    EXPECT_EQ(r.by_file.at("pic.fsh"), (std::vector<std::string>{"elsewhere/pic.fsh", "frontend/Menu/pic.fsh"}));
    EXPECT_EQ(r.by_file.at("fade.wpe"), (std::vector<std::string>{"stuff/fade.wpe"}));

    // Without a runner nothing is chosen, and copies share what is.
    const Resources none = Resources::build_in(*fs, scripts, {}, {});
    EXPECT_TRUE(none.chosen->empty());
    // With no runner, resource 3 resolves by its own name instead of "fr".
    EXPECT_EQ(none.paths.at(3), "frontend/Menu/own.fsh");
    const Resources copy = r;
    (*r.chosen)[ScriptKey{0xA, 5}] = 0;
    // The entry added through `r` joins the two already there and is visible through the copy,
    // because both hold the same pointer.
    EXPECT_EQ(copy.chosen->size(), 3u);
}

}  // namespace
