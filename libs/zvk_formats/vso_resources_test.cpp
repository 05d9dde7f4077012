/*
 * Checks how a script's resource table is read into Resource values. Each test assembles a small
 * script, then the read helper parses it and asks for the resources. The cases cover plain records
 * and choice lists, the part relocations play, broken or absent tables, and the limit on the total
 * size of names.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/vso_assembler.hpp"
#include "zvk_formats/vso.hpp"

namespace {

using zvk_formats::vso::Resource;
using zvk_formats::vso::Vso;
using zvk_testing::vso::Assembler;
using zvk_testing::vso::ResourceRecord;
using zvk_testing::vso::Section;

// The records own their strings, so they outlive the Vso that is local to this call.
zvk_formats::util::Result<std::vector<Resource>> read(const Assembler& a) {
    auto v = Vso::parse(a.bytes());
    EXPECT_TRUE(v) << v.error().text();
    return v->resources();
}

TEST(VsoResources, RecordsNamesAndChoices) {
    Assembler a;
    const ResourceRecord records[] = {
        {1, "tex.fsh", std::nullopt, 0x04030201, std::nullopt, {}},
        {2, std::nullopt, "second", 0, 0xABCD, {{"red", "r", 5}, {"blue", "b", 6}}},
    };
    zvk_testing::vso::resource_data(a, records);
    auto list = read(a);
    ASSERT_TRUE(list) << list.error().text();
    ASSERT_EQ(list->size(), 2u);
    const Resource& tex = (*list)[0];
    EXPECT_EQ(tex.id, 1u);
    EXPECT_EQ(tex.name, "tex.fsh");
    EXPECT_EQ(tex.second, "");
    // Carried bytes keep their file order, so the little-endian word 0x04030201 comes out as 1, 2,
    // 3, 4.
    EXPECT_EQ(tex.carried, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_FALSE(tex.choices);
    const Resource& pick = (*list)[1];
    EXPECT_EQ(pick.name, "");
    EXPECT_EQ(pick.second, "second");
    ASSERT_TRUE(pick.choices);
    EXPECT_EQ(pick.choices->selector, 0xABCDu);
    ASSERT_EQ(pick.choices->entries.size(), 2u);
    EXPECT_EQ(pick.choices->entries[1].name, "blue");
    EXPECT_EQ(pick.choices->entries[1].second, "b");
    EXPECT_EQ(pick.choices->entries[1].value, 6u);
}

// Pointers count only where a relocation fixes them: a choice list runs
// while its entries' first words point into lit, and a negative lit
// addend counts back from the end of lit.
TEST(VsoResources, RelocationsDecideWhatIsPointedAt) {
    Assembler a;
    // Lit is 8 bytes, two strings of three letters with their terminators, so the addend -4 below
    // lands on "xyz" at offset 4.
    a.section(Section::Lit).label("one").string("one").string("xyz");
    a.section(Section::Data).global("_ResourceData");
    // Seven words make one record, with the list pointer in the last, at offset 24. The 28 zero
    // bytes after it end the table; otherwise the list at 56 would be read as more records.
    a.word(3).word("lit", -4).word(0).word(0).word(0).word(0).word("list");
    a.space(28);
    a.label("list").word(0x77);
    a.word("one").word(0).word(9).word(0);
    a.word(0x1234).word("one").word(10).word(0);  // first word plain: the list ends
    auto list = read(a);
    ASSERT_TRUE(list) << list.error().text();
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].name, "xyz");
    ASSERT_TRUE((*list)[0].choices);
    ASSERT_EQ((*list)[0].choices->entries.size(), 1u);
    EXPECT_EQ((*list)[0].choices->entries[0].name, "one");
    EXPECT_EQ((*list)[0].choices->entries[0].second, "");
    EXPECT_EQ((*list)[0].choices->entries[0].value, 9u);
}

TEST(VsoResources, BrokenTablesGiveTheirErrors) {
    // Two words are only 8 of the 28 bytes a record needs.
    Assembler cut;
    cut.section(Section::Data).global("_ResourceData").word(1).word(2);
    auto a = read(cut);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().text(), "read of 28 bytes at 0x0 past end of data");

    // "ok" and its terminator fill offsets 0 to 2, so the open name starts at 3 and lit ends
    // before any zero byte. The record itself is whole, which leaves the name as the only cause of
    // the error.
    Assembler open_name;
    open_name.section(Section::Lit).string("ok").label("open").byte('x');
    open_name.section(Section::Data).global("_ResourceData").word(1).word("open").space(20).space(28);
    auto b = read(open_name);
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error().text(), "unterminated string at 0x3");

    // Without a _ResourceData symbol the word 5 is not read, and the result is an empty list.
    Assembler none;
    none.section(Section::Data).word(5);
    auto c = read(none);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->empty());
}

// Ten thousand records naming one 50,000-byte string would expand a small
// file into half a gigabyte of names.
TEST(VsoResources, SharedLongNameSpendsTheBudget) {
    Assembler a;
    a.section(Section::Lit).label("long").string(std::string(50000, 'n'));
    a.section(Section::Data).global("_ResourceData");
    // Each record is 28 bytes with one relocation. The budget is therefore about 50001 bytes of
    // lit, 280028 of data and 80000 for relocations, plus any code, far below the 500 million
    // bytes of names.
    for (int k = 0; k < 10000; ++k) a.word(static_cast<std::uint32_t>(k)).word("long").space(20);
    a.space(28);
    auto list = read(a);
    ASSERT_FALSE(list);
    // Only the start of the message is compared, so the test does not depend on the exact limit.
    EXPECT_EQ(list.error().text().rfind("resource names expand past ", 0), 0u) << list.error().text();
}

}  // namespace
