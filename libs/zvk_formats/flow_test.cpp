/*
 * Checks Flow::parse, the lookups and flo_string on graphs built in memory. Most tests start from
 * `menu`, a small valid graph, change one thing, write it out with writer::write and compare the
 * parsed graph or the exact error text from `error_of`. The changes are chosen so that the earlier
 * steps of the parse still pass and the intended one fails. Truncated and huge inputs are made by
 * cutting or patching the written bytes.
 */
#include "zvk_formats/flow.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/alloc_counter.hpp"
#include "testing/byte_buffer.hpp"
#include "testing/flow_writer.hpp"
#include "zvk_formats/name_hash.hpp"

namespace {

using zvk_formats::flow::Flow;
using zvk_testing::flow::File;
using zvk_testing::flow::Link;
namespace writer = zvk_testing::flow;

// The brackets set the success text apart from the parser's own messages.
std::string error_of(const std::vector<std::uint8_t>& bytes) {
    auto f = Flow::parse(bytes);
    return f ? std::string("(parsed)") : f.error().text();
}

// Root "Main" holds node "Title", group "Options" (nodes "Sound", "Video")
// and node "Quit". Title leads to Options (the group) and Quit; Sound back
// to Title.
File menu() {
    File f;
    f.roots = {0};
    // The numbers are the first node and the count of direct children. Main has 3 children (Title,
    // Options, Quit), and Options starts at node 1 with 2.
    f.groups = {{"Main", 0, 3, {}}, {"Options", 1, 2, {}}};
    // A link is a target and a flag, so Link{1, 1} leads to group 1 and Link{3, 0} to node 3.
    // Listing the nodes in the order of the walk is required: Quit comes after the nodes of
    // Options.
    f.nodes = {
        {.name = "Title", .strings = {"intro", "", "x"}, .links = {Link{1, 1}, Link{3, 0}}},
        {.name = "Sound", .links = {Link{0, 0}}},
        {.name = "Video"},
        {.name = "Quit"},
    };
    return f;
}

TEST(FlowParse, ReadsTheTreeLinksAndNames) {
    auto f = Flow::parse(writer::write(menu()));
    ASSERT_TRUE(f) << f.error().text();
    ASSERT_EQ(f->nodes.size(), 4u);
    EXPECT_EQ(f->groups[0].parent, std::nullopt);
    EXPECT_EQ(f->groups[1].parent, 0u);
    EXPECT_EQ(f->groups[1].name, "Options");
    const std::vector<std::uint32_t> groups = {0, 1, 1, 0};
    for (std::size_t i = 0; i < groups.size(); ++i) EXPECT_EQ(f->nodes[i].group, groups[i]) << i;
    EXPECT_EQ(f->nodes[0].strings, (std::array<std::string, 3>{"intro", "", "x"}));
    // Title's two links come first, so Sound's single link is number 2 in the table.
    EXPECT_EQ(f->nodes[1].first_link, 2u);

    EXPECT_EQ(f->node_by_hash(zvk_formats::flow::name_hash("Quit")), 3u);
    // The hash depends on case, while the name lookup below does not.
    EXPECT_EQ(f->node_by_hash(zvk_formats::flow::name_hash("quit")), std::nullopt);
    EXPECT_EQ(f->node_by_name("sOUND"), 1u);
    EXPECT_EQ(f->node_by_name("Sounds"), std::nullopt);

    EXPECT_EQ(f->exit_to(0, zvk_formats::flow::name_hash("Options")), 0u);
    EXPECT_EQ(f->exit_to(0, zvk_formats::flow::name_hash("Quit")), 1u);
    EXPECT_EQ(f->exit_to(0, zvk_formats::flow::name_hash("Sound")), std::nullopt);
    EXPECT_EQ(f->take_exit(0, 0), 1u) << "a group link leads to the group's first node";
    EXPECT_EQ(f->take_exit(0, 1), 3u);
    EXPECT_EQ(f->take_exit(0, 2), std::nullopt) << "the link count is past the exits";
    EXPECT_EQ(f->take_exit(1, 0), 0u);
    EXPECT_EQ(f->take_exit(2, 0), std::nullopt);
    EXPECT_EQ(f->take_exit(9, 0), std::nullopt);
    EXPECT_EQ(f->exit_to(9, 0), std::nullopt);
}

TEST(FlowParse, ExitToTakesTheFirstOfTwoTargetsWithOneHash) {
    File f = menu();
    f.nodes[3].hash = zvk_formats::flow::name_hash("Options");  // Quit hashes like the group
    // Without names the hash is not compared with the text "Quit", so the clash gets through
    // parsing.
    f.names = false;
    // The node link is put first, so position 0 shows that link order decides and groups get no
    // preference.
    f.nodes[0].links = {Link{3, 0}, Link{1, 1}};
    auto flow = Flow::parse(writer::write(f));
    ASSERT_TRUE(flow) << flow.error().text();
    EXPECT_EQ(flow->exit_to(0, zvk_formats::flow::name_hash("Options")), 0u);
    EXPECT_EQ(flow->node_by_name("Quit"), std::nullopt) << "nodes without names never match";
}

TEST(FlowParse, EmptyGraphAndItsNeighbours) {
    File empty;
    empty.names = false;
    auto f = Flow::parse(writer::write(empty));
    ASSERT_TRUE(f) << f.error().text();
    // Magic, version, names flag and four counts: seven 4-byte values.
    EXPECT_EQ(writer::write(empty).size(), 28u);
    EXPECT_TRUE(f->nodes.empty() && f->groups.empty() && f->links.empty());

    File one_link = empty;
    // The link is in the file, but no node claims it.
    one_link.extra_links = {Link{0, 0}};
    EXPECT_EQ(error_of(writer::write(one_link)), "nodes use 0 links, file has 1");

    File v0 = empty;
    v0.version = 0;
    EXPECT_TRUE(Flow::parse(writer::write(v0)));
    File v2 = empty;
    v2.version = 2;
    EXPECT_EQ(error_of(writer::write(v2)), "version 2 (the loader accepts < 2)");

    File extra = menu();
    extra.tail = {0};
    const auto bytes = writer::write(extra);
    // The single extra byte is the last one, so reading stops at the size less one.
    EXPECT_EQ(error_of(bytes), fmt::format("data not fully consumed: {:#x} of {:#x}", bytes.size() - 1, bytes.size()));
}

TEST(FlowParse, ShortReadsAndHeaderErrors) {
    const auto good = writer::write(menu());
    EXPECT_EQ(error_of({}), "read of 4 bytes at 0x0 past end of data");
    EXPECT_EQ(error_of({'F', 'L', 'O', 'X'}), "not a FLOW file");
    // These are the header fields after the magic. Cutting 3 bytes into a field leaves it one byte
    // short, and the error names where that field starts.
    for (std::size_t at : {4u, 8u, 12u, 16u, 20u, 24u})
        EXPECT_EQ(error_of({good.begin(), good.begin() + static_cast<std::ptrdiff_t>(at) + 3}),
                  fmt::format("read of 4 bytes at {:#x} past end of data", at));
    // A count beyond the file fails at the first record field that is missing.
    auto many_roots = good;
    // The low two bytes of the root count become 0xFFFF, or 65535 roots. The reader takes the rest
    // of the file as roots, and since its length is a multiple of four the failing read starts
    // exactly at the end.
    many_roots[12] = 0xFF;
    many_roots[13] = 0xFF;
    EXPECT_EQ(error_of(many_roots), fmt::format("read of 4 bytes at {:#x} past end of data", good.size()));
    // The names: a missing count, then a body that does not fit.
    const std::size_t names = writer::names_offset(menu());
    EXPECT_EQ(error_of({good.begin(), good.begin() + static_cast<std::ptrdiff_t>(names) + 2}),
              fmt::format("read of 4 bytes at {:#x} past end of data", names));
    // Six bytes keep the whole count of "Main" and two of its four letters, so the failing read is
    // the body, 4 bytes further on.
    EXPECT_EQ(error_of({good.begin(), good.begin() + static_cast<std::ptrdiff_t>(names) + 6}),
              fmt::format("read of 4 bytes at {:#x} past end of data", names + 4));
}

TEST(FlowParse, HugeNameCountIsAShortReadWithoutAllocating) {
    // The first node's name follows the groups' names.
    const File f = menu();
    std::size_t at = writer::names_offset(f);
    // A stored name takes a 4-byte count and its bytes, so the two groups' names take 8 + 11 = 19
    // bytes.
    for (const auto& g : f.groups) at += 4 + g.name.size();
    zvk_testing::ByteBuffer patch{writer::write(f)};
    patch.put32(at, 0xFFFFFFF0);
    // Counting covers the parse alone, not the building of the file.
    zvk_testing::start_counting();
    auto flow = Flow::parse(patch.bytes);
    const auto count = zvk_testing::stop_counting();
    ASSERT_FALSE(flow);
    EXPECT_EQ(flow.error().text(), fmt::format("read of 4294967280 bytes at {:#x} past end of data", at + 4));
    // The claimed length is almost 4 GiB. Staying under 1 MiB shows that it was compared with the
    // remaining bytes before a buffer was made.
    EXPECT_LT(count.bytes, std::size_t{1} << 20);
}

TEST(FlowParse, CheckErrors) {
    struct Case {
        const char* what;
        void (*edit)(File&);
        std::string text;
    };
    // The last three cases fail in the tree walk, with valid ranges. In "root order" Options is
    // already placed as a child of Main, so it cannot follow as a root. In "children" Main asks
    // for a fourth child after node 3, where no node is left. In "coverage" Main stops after Title
    // and Options, and Quit stays unplaced. In the link cases, link 2 is Sound's, since Title owns
    // links 0 and 1.
    const std::vector<Case> cases = {
        {"root", [](File& f) { f.roots = {2}; }, "root group 2 out of range"},
        {"group entry", [](File& f) { f.groups[1].first_node = 4; }, "group 1 entry 4 out of range"},
        {"group hash", [](File& f) { f.groups[1].hash = 0x1234; }, "group 1: hash 0x00001234 != crc of its name"},
        {"link start", [](File& f) { f.nodes[1].first_link = 1; }, "node 1: links start at 1, expected 2"},
        {"id", [](File& f) { f.nodes[2].id = 0x10; }, "node 2: id field 0x10 (0 expected in the file)"},
        {"node hash", [](File& f) { f.nodes[3].hash = 7; }, "node 3: hash 0x00000007 != crc of its name"},
        {"empty string", [](File& f) { f.nodes[0].string_hashes[1] = 0xAB; },
         "node 0: string \"\" does not match hash 0x000000ab"},
        {"string", [](File& f) { f.nodes[0].strings[2] = "a\"b"; f.nodes[0].string_hashes[2] = 1; },
         "node 0: string \"a\\\"b\" does not match hash 0x00000001"},
        {"link total", [](File& f) { f.link_count = 4; f.extra_links = {Link{0, 0}}; }, "nodes use 3 links, file has 4"},
        {"flags", [](File& f) { f.nodes[1].links[0].flags = 2; }, "link 2: unknown flags 0x2"},
        {"node target", [](File& f) { f.nodes[1].links[0].target = 4; }, "link 2: target 4 out of range"},
        {"group target", [](File& f) { f.nodes[0].links[0].target = 2; }, "link 0: target 2 out of range"},
        {"root order", [](File& f) { f.groups[1].child_count = 1; f.groups[0].child_count = 2; f.roots = {0, 1}; },
         "root group 1 is not next in the walk"},
        {"children", [](File& f) { f.groups[0].child_count = 4; }, "group 0: more children than nodes"},
        {"coverage", [](File& f) { f.groups[0].child_count = 2; }, "tree covers 2/2 groups, 3/4 nodes"},
    };
    for (const auto& c : cases) {
        // A new graph for each case keeps the edits from adding up.
        File f = menu();
        c.edit(f);
        EXPECT_EQ(error_of(writer::write(f)), c.text) << c.what;
    }
}

TEST(FlowParse, LinkCountsSumInSixtyFourBits) {
    File f;
    f.names = false;
    f.roots = {0};
    f.groups = {{"G", 0, 2, {}}};
    // The counts add up to 0xFFFFFFFF + 2 = 4294967297. In 32 bits that would wrap to 1 and match
    // the single link in the file, and the graph would pass.
    f.nodes = {{.name = "A", .link_count = 0xFFFFFFFF}, {.name = "B", .first_link = 0xFFFFFFFF, .link_count = 2}};
    f.extra_links = {Link{0, 0}};
    EXPECT_EQ(error_of(writer::write(f)), "nodes use 4294967297 links, file has 1");
}

TEST(FlowParse, GroupStartingAtTheNextNodeIsTakenFirst) {
    // Root 0 has two children; group 1 starts at node 0, so it is the first
    // child and node 0 its first child, node 1 the root's second.
    File f;
    f.names = false;
    f.roots = {0};
    // Both groups start at node 0, so the position alone does not tell whether the root's first
    // child is Inner or node A.
    f.groups = {{"Outer", 0, 2, {}}, {"Inner", 0, 1, {}}};
    f.nodes = {{.name = "A"}, {.name = "B"}};
    auto flow = Flow::parse(writer::write(f));
    ASSERT_TRUE(flow) << flow.error().text();
    EXPECT_EQ(flow->groups[1].parent, 0u);
    EXPECT_EQ(flow->nodes[0].group, 1u);
    EXPECT_EQ(flow->nodes[1].group, 0u);
}

TEST(FlowParse, DeepNestingNeedsNoDeepStack) {
    // A chain of 100000 groups, one inside the other, with a single node in the innermost. A walk
    // that called itself for each level could run out of stack.
    auto flow = Flow::parse(writer::write(writer::nested(100000, true)));
    ASSERT_TRUE(flow) << flow.error().text();
    EXPECT_EQ(flow->groups.back().parent, 99998u);
    EXPECT_EQ(flow->nodes[0].group, 99999u);

    File broken = writer::nested(100000);
    // The innermost group asks for a second child that does not exist, so the error is raised with
    // the whole chain still open.
    broken.groups.back().child_count = 2;
    EXPECT_EQ(error_of(writer::write(broken)), "group 99999: more children than nodes");
}

TEST(FloString, ReadsAndAdvances) {
    // A two-byte string, an empty one, then the end of the data.
    const std::vector<std::uint8_t> bytes = {2, 0, 0, 0, 'h', 0xE9, 0, 0, 0, 0};
    std::size_t pos = 0;
    // Latin-1 0xE9 becomes two bytes in UTF-8. The position moves by the stored size, 4 + 2 = 6,
    // not by the length of the result.
    EXPECT_EQ(zvk_formats::flow::flo_string(bytes, pos), "h\xC3\xA9");
    EXPECT_EQ(pos, 6u);
    EXPECT_EQ(zvk_formats::flow::flo_string(bytes, pos), "");
    EXPECT_EQ(pos, 10u);
    auto end = zvk_formats::flow::flo_string(bytes, pos);
    ASSERT_FALSE(end);
    EXPECT_EQ(end.error().text(), "read of 4 bytes at 0xa past end of data");
    // The failed read leaves the position where it was.
    EXPECT_EQ(pos, 10u);
}

}  // namespace
