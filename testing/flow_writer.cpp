/*
 * Writes a flow description as bytes: header, roots, groups, nodes, links, then the names if
 * wanted and any tail. Counts, hashes and link positions follow from the contents unless the
 * description overrides them, which lets a test store a field that disagrees with the rest.
 * `names_offset` repeats the layout's record sizes and must change together with `write`.
 */
#include "testing/flow_writer.hpp"

#include "testing/byte_buffer.hpp"
#include "zvk_formats/name_hash.hpp"

namespace zvk_testing::flow {
namespace {

std::size_t all_links(const File& file) {
    std::size_t n = file.extra_links.size();
    for (const auto& node : file.nodes) n += node.links.size();
    return n;
}

void counted(ByteBuffer& out, const std::string& s) {
    out.u32(static_cast<std::uint32_t>(s.size()));
    out.text(s);
}

}  // namespace

std::size_t names_offset(const File& file) {
    // Seven header words, then records of 1, 3, 7 and 2 words. One root, one group and one node
    // without links give 28 + 4 + 12 + 28 = 72. Overridden counts do not matter here.
    return 28 + 4 * file.roots.size() + 12 * file.groups.size() + 28 * file.nodes.size() + 8 * all_links(file);
}

std::vector<std::uint8_t> write(const File& file) {
    ByteBuffer out;
    out.text("FLOW");
    out.u32(file.version);
    out.u32(file.names ? 1 : 0);
    out.u32(static_cast<std::uint32_t>(file.roots.size()));
    out.u32(static_cast<std::uint32_t>(file.groups.size()));
    out.u32(static_cast<std::uint32_t>(file.nodes.size()));
    out.u32(file.link_count.value_or(static_cast<std::uint32_t>(all_links(file))));
    for (auto r : file.roots) out.u32(r);
    for (const auto& g : file.groups) {
        out.u32(g.hash.value_or(zvk_formats::flow::name_hash(g.name)));
        out.u32(g.first_node);
        out.u32(g.child_count);
    }
    // Nodes with 2, 0 and 3 links start at 0, 2 and 2. It advances by the real number even where a
    // node overrides its count.
    std::uint32_t next_link = 0;
    for (const auto& n : file.nodes) {
        out.u32(n.hash.value_or(zvk_formats::flow::name_hash(n.name)));
        // An empty string is stored as 0, not hashed.
        for (std::size_t s = 0; s < 3; ++s)
            out.u32(n.string_hashes[s].value_or(n.strings[s].empty() ? 0 : zvk_formats::flow::name_hash(n.strings[s])));
        out.u32(n.id);
        out.u32(n.first_link.value_or(next_link));
        out.u32(n.link_count.value_or(static_cast<std::uint32_t>(n.links.size())));
        next_link += static_cast<std::uint32_t>(n.links.size());
    }
    for (const auto& n : file.nodes)
        for (const auto& l : n.links) {
            out.u32(l.target);
            out.u32(l.flags);
        }
    // These come after the nodes' own links, so they shift no node's first link.
    for (const auto& l : file.extra_links) {
        out.u32(l.target);
        out.u32(l.flags);
    }
    if (file.names) {
        for (const auto& g : file.groups) counted(out, g.name);
        for (const auto& n : file.nodes) {
            counted(out, n.name);
            // Empty strings are written too, as a length of 0, so each node has four entries.
            for (const auto& s : n.strings) counted(out, s);
        }
    }
    out.append(file.tail);
    return out.bytes;
}

// `depth` is the number of groups: 3 gives Group0 to Group2 and the one node "Leaf".
File nested(std::uint32_t depth, bool names) {
    File f;
    f.names = names;
    f.roots = {0};
    f.groups.reserve(depth);
    for (std::uint32_t i = 0; i < depth; ++i) f.groups.push_back({"Group" + std::to_string(i), 0, 1, std::nullopt});
    f.nodes.push_back({.name = "Leaf"});
    return f;
}

}  // namespace zvk_testing::flow
