#include "zvk_formats/loadset.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/exe_writer.hpp"
#include "zvk_formats/exe.hpp"
#include "zvk_formats/name_hash.hpp"

namespace {

using zvk_formats::flow::LoadSet;
using zvk_formats::flow::loadset_table;
namespace writer = zvk_testing::exe;
using Bytes = std::vector<std::uint8_t>;

std::string error_of(const Bytes& exe) {
    auto r = loadset_table(exe);
    return r ? std::string("(read)") : r.error().text();
}

writer::Game three_sets() {
    // Written out of slot order, with slots on both displacement forms.
    return {.load_sets = {{.slot = 370, .name = "Last", .entries = {{"x.fsh", "frontend/x"}}},
                          {.slot = 0, .name = "MenuTextures", .entries = {{"a", "b"}, {"c", ""}}},
                          {.slot = 30, .name = "Empty"}}};
}

TEST(LoadsetTable, ReadsTheWritersSetsInSlotOrder) {
    auto sets = loadset_table(writer::game_exe(three_sets()));
    ASSERT_TRUE(sets) << sets.error().text();
    const std::vector<LoadSet> want = {
        {"MenuTextures", {{"a", "b"}, {"c", ""}}, 0, zvk_formats::flow::name_hash("MenuTextures")},
        {"Empty", {}, 30, zvk_formats::flow::name_hash("Empty")},
        {"Last", {{"x.fsh", "frontend/x"}}, 370, zvk_formats::flow::name_hash("Last")},
    };
    EXPECT_EQ(*sets, want);
}

TEST(LoadsetTable, LaterStoresReplaceEarlierOnes) {
    writer::Game g = three_sets();
    g.load_sets.push_back({.slot = 0, .name = "Again", .entries = {{"d", "e"}}});
    auto sets = loadset_table(writer::game_exe(g));
    ASSERT_TRUE(sets) << sets.error().text();
    EXPECT_EQ((*sets)[0].name, "Again");
    EXPECT_EQ((*sets)[0].entries, (std::vector<std::pair<std::string, std::string>>{{"d", "e"}}));
}

TEST(LoadsetTable, Errors) {
    EXPECT_EQ(error_of({'M'}), "read of 2 bytes at 0x0 past end of data");

    auto no_text = writer::game_image(three_sets());
    no_text.sections.erase(no_text.sections.begin());
    EXPECT_EQ(error_of(writer::write(no_text)), "no load-set code");
    auto high_base = writer::game_image(three_sets());
    high_base.image_base = 0x4C1371;
    EXPECT_EQ(error_of(writer::write(high_base)), "no load-set code");

    // The function's bytes run past the file.
    auto whole = writer::game_exe(three_sets());
    const auto at = zvk_formats::exe::pe_sections(whole)->offset_of(zvk_formats::flow::kLoadSetCode);
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(*at + 20437));
    EXPECT_EQ(error_of(cut), fmt::format("read of 20438 bytes at {:#x} past end of data", *at));

    EXPECT_EQ(error_of(writer::game_exe({})), "the load-set code does not read as expected (an encrypted exe?)");
    writer::Game unlisted = three_sets();
    unlisted.load_sets[2].store_list = false;
    EXPECT_EQ(error_of(writer::game_exe(unlisted)), "the load-set code does not read as expected (an encrypted exe?)");

    for (std::uint32_t address : {0x1000u, 0x7FFF0000u, 0x68D530u}) {
        writer::Game nameless = three_sets();
        nameless.load_sets[2].name_address = address;
        EXPECT_EQ(error_of(writer::game_exe(nameless)), "slot 30: no name") << address;
    }
    // A name that runs to the end of the file without a zero byte.
    writer::Game unterminated = three_sets();
    unterminated.load_sets[1].name_address = 0x5F1000;
    auto image = writer::game_image(unterminated);
    image.sections[1].data.assign(0x1000, 'x');  // to the end of the file
    image.sections[1].raw_size = 0x10000;
    EXPECT_EQ(error_of(writer::write(image)), "slot 0: no name");
}

TEST(LoadsetTable, EntryListEdges) {
    writer::Game below = three_sets();
    below.load_sets[1].list_address = 0x1000;
    auto sets = loadset_table(writer::game_exe(below));
    ASSERT_TRUE(sets) << sets.error().text();
    EXPECT_TRUE((*sets)[0].entries.empty()) << "a list below the image base has no entries";

    writer::Game outside = three_sets();
    outside.load_sets[1].list_address = 0x7FFF0000;
    sets = loadset_table(writer::game_exe(outside));
    ASSERT_TRUE(sets) << sets.error().text();
    EXPECT_TRUE((*sets)[0].entries.empty()) << "a list in no section has no entries";

    // A first value of 0 ends the list at once.
    writer::Game names = three_sets();
    names.load_sets[1].list_address = 0x5F1000;
    sets = loadset_table(writer::game_exe(names));
    ASSERT_TRUE(sets) << sets.error().text();
    EXPECT_TRUE((*sets)[0].entries.empty());

    // A record read from the code, whose first value is an instruction's
    // bytes: an address in no section.
    writer::Game strings = three_sets();
    strings.load_sets[1].list_address = zvk_formats::flow::kLoadSetCode + 7;  // at "mov eax, name"
    EXPECT_EQ(error_of(writer::game_exe(strings)), "slot 0: entry strings outside the file");

    // Both words of a record are read before the first ends the list: a
    // record in the file's last 4 bytes is cut even when its first word is 0.
    writer::Game last = three_sets();
    last.load_sets[1].list_address = writer::kImageBase + 0x700000 + 0x200 - 4;
    auto image = writer::game_image(last);
    image.sections.push_back({.name = ".tail", .virtual_address = 0x700000, .data = Bytes(0x200, 0)});
    const Bytes exe = writer::write(image);
    EXPECT_EQ(error_of(exe), fmt::format("read of 4 bytes at {:#x} past end of data", exe.size()));
}

// Records of every slot may point at one long string: all strings of the
// table are spent from one budget for the file (1 MiB for a small one).
TEST(LoadsetTable, SharedEntryStringsStayInTheFilesBudget) {
    auto sharing = [](std::uint32_t records) {
        return writer::write(writer::shared_strings_image(three_sets(), records, 4000));
    };
    // 3 slots of 100 records of two 4,000-byte strings: 2.4 MB from 30 KB.
    EXPECT_EQ(error_of(sharing(100)), "load-set strings expand past 1048576 bytes");
    auto sets = loadset_table(sharing(40));
    ASSERT_TRUE(sets) << sets.error().text();
    ASSERT_EQ((*sets)[1].entries.size(), 40u);
    EXPECT_EQ((*sets)[1].entries[39].second, std::string(4000 - 39 % 5, 'e'));
}

// Two sections over the same raw data: the records run on from the first
// into the second and meet the same bytes again. Enough such sections map
// the whole address space onto a few records, and the list never ends.
TEST(LoadsetTable, EntryListThatLoopsIsAnError) {
    writer::Game g = three_sets();
    g.load_sets[1].list_address = 0x700000;
    auto image = writer::game_image(g);
    writer::Section loop{.name = ".loop", .virtual_address = 0x300000};
    // Two records, each with its string in its own unread half.
    for (std::uint32_t r = 0; r < 2; ++r) {
        const std::uint32_t text = 0x700000 + 16 * r + 8;
        for (int k = 0; k < 2; ++k)
            for (int b = 0; b < 4; ++b) loop.data.push_back(static_cast<std::uint8_t>(text >> (8 * b)));
        loop.data.push_back(static_cast<std::uint8_t>('a' + r));
        loop.data.insert(loop.data.end(), 7, 0);
    }
    loop.raw_size = 32;
    image.sections.push_back(loop);
    image.sections.push_back({.name = ".again", .virtual_address = 0x300020, .raw_size = 32, .shares_raw_of = 3});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(error_of(writer::write(image)), "slot 0: entry list loops at 0x700020");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

}

}  // namespace
