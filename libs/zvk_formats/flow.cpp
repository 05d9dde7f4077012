/*
 * Reads a flow graph from bytes and answers lookups in it. Flow::parse goes through the header,
 * the fixed-size records and, when the flag is set, the names; then the input must be used up,
 * `check` tests the values and `build_tree` fills in the parents. The first failure ends the parse
 * with its error. `check` has to run before `build_tree`, because the walk and the later queries
 * index groups, nodes and links on the strength of its range tests.
 */
#include "zvk_formats/flow.hpp"

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/name_hash.hpp"

namespace zvk_formats::flow {
namespace {

using util::Error;
using util::fail;
using util::Result;

// Stored low byte first, so the file begins with the letters F, L, O, W in that order.
constexpr std::uint32_t kMagic = 0x574F4C46;  // "FLOW"

// Counts come from the file as u32 values; their products and sums are
// formed in 64 bits so that nothing wraps.
struct Header {
    std::uint32_t root_count = 0;
    std::uint32_t group_count = 0;
    std::uint32_t node_count = 0;
    std::uint32_t link_count = 0;
};

// Nothing is reserved from the counts. The vectors grow as records are read, so a count far beyond
// the file stops at the first missing field, and memory stays in proportion to the bytes present.
Result<void> read_records(util::Reader& in, const Header& h, Flow& flow) {
    for (std::uint64_t i = 0; i < h.root_count; ++i) {
        auto r = in.u32();
        if (!r) return fail(r.error());
        flow.roots.push_back(*r);
    }
    for (std::uint64_t i = 0; i < h.group_count; ++i) {
        Group g;
        // The order of this list is the order in the file; the same holds for the node, link and
        // header lists below. Moving an entry would put values in the wrong fields without a read
        // error.
        for (auto* field : {&g.hash, &g.first_node, &g.child_count}) {
            auto v = in.u32();
            if (!v) return fail(v.error());
            *field = *v;
        }
        flow.groups.push_back(std::move(g));
    }
    for (std::uint64_t i = 0; i < h.node_count; ++i) {
        Node n;
        for (auto* field : {&n.hash, &n.string_hashes[0], &n.string_hashes[1], &n.string_hashes[2], &n.id,
                            &n.first_link, &n.link_count}) {
            auto v = in.u32();
            if (!v) return fail(v.error());
            *field = *v;
        }
        flow.nodes.push_back(std::move(n));
    }
    for (std::uint64_t i = 0; i < h.link_count; ++i) {
        Link l;
        for (auto* field : {&l.target, &l.flags}) {
            auto v = in.u32();
            if (!v) return fail(v.error());
            *field = *v;
        }
        flow.links.push_back(l);
    }
    return {};
}

// Group names come first, then four strings a node: its name and the three others. If the file has
// no names this is not called, and the optionals stay empty, which `check` and `node_by_name` take
// as nothing to compare.
Result<void> read_names(std::span<const std::uint8_t> bytes, std::size_t& pos, Flow& flow) {
    for (auto& g : flow.groups) {
        auto name = flo_string(bytes, pos);
        if (!name) return fail(name.error());
        g.name = std::move(*name);
    }
    for (auto& n : flow.nodes) {
        std::array<std::string, 4> texts;
        for (auto& t : texts) {
            auto s = flo_string(bytes, pos);
            if (!s) return fail(s.error());
            t = std::move(*s);
        }
        n.name = std::move(texts[0]);
        n.strings = std::array<std::string, 3>{std::move(texts[1]), std::move(texts[2]), std::move(texts[3])};
    }
    return {};
}

// Once this passes, root indices, group entries and link targets are in range, and the nodes'
// links cover the link table exactly once, in order.
Result<void> check(const Flow& flow) {
    const std::uint64_t G = flow.groups.size();
    const std::uint64_t N = flow.nodes.size();
    const std::uint64_t L = flow.links.size();
    for (auto r : flow.roots)
        if (r >= G) return fail(Error::msg(fmt::format("root group {} out of range", r)));
    for (std::uint64_t i = 0; i < G; ++i) {
        const Group& g = flow.groups[i];
        // A group must point at a real node, even with no children, because `take_exit` returns
        // this value as a node index. Groups in a file without nodes are therefore refused.
        if (g.first_node >= N) return fail(Error::msg(fmt::format("group {} entry {} out of range", i, g.first_node)));
        if (g.name && name_hash(*g.name) != g.hash)
            return fail(Error::msg(fmt::format("group {}: hash {:#010x} != crc of its name", i, g.hash)));
    }
    if (N == 0 && L != 0) return fail(Error::msg(fmt::format("nodes use {} links, file has {}", 0, L)));
    // Links lie in node order without gaps. If node 0 has 2 links, node 1 must start at 2, even
    // when it has none itself.
    std::uint64_t used = 0;
    for (std::uint64_t i = 0; i < N; ++i) {
        const Node& n = flow.nodes[i];
        if (n.first_link != used)
            return fail(Error::msg(fmt::format("node {}: links start at {}, expected {}", i, n.first_link, used)));
        used += n.link_count;
        if (n.id != 0) return fail(Error::msg(fmt::format("node {}: id field {:#x} (0 expected in the file)", i, n.id)));
        if (n.name && name_hash(*n.name) != n.hash)
            return fail(Error::msg(fmt::format("node {}: hash {:#010x} != crc of its name", i, n.hash)));
        if (!n.strings) continue;
        for (std::size_t s = 0; s < 3; ++s) {
            const std::string& text = (*n.strings)[s];
            const std::uint32_t want = n.string_hashes[s];
            // An empty string goes with hash 0, not with the hash of empty text.
            if (text.empty() ? want != 0 : name_hash(text) != want)
                return fail(Error::msg(fmt::format("node {}: string {} does not match hash {:#010x}", i,
                                                   zvk_core::debug_str(text), want)));
        }
    }
    // Together with the start test above, this keeps first_link + link_count within the table for
    // each node, so the queries need no further test.
    if (used != L) return fail(Error::msg(fmt::format("nodes use {} links, file has {}", used, L)));
    for (std::uint64_t i = 0; i < L; ++i) {
        const Link& l = flow.links[i];
        if (l.flags > kLinkToGroup) return fail(Error::msg(fmt::format("link {}: unknown flags {:#x}", i, l.flags)));
        // The flag picks the limit: with 2 groups and 4 nodes, target 2 is valid for a node link
        // and out of range for a group link.
        if (l.target >= (l.flags == kLinkToGroup ? G : N))
            return fail(Error::msg(fmt::format("link {}: target {} out of range", i, l.target)));
    }
    return {};
}

// The groups and nodes are one tree in preorder. Nesting may be as deep as
// the file has groups, so the walk keeps its own stack instead of recursing.
Result<void> build_tree(Flow& flow) {
    const std::uint64_t G = flow.groups.size();
    const std::uint64_t N = flow.nodes.size();
    // `g` and `n` are the next group and node not yet placed. Both move forward only, so a group
    // or node gets one place in the tree.
    std::uint64_t g = 0;
    std::uint64_t n = 0;
    struct Frame {
        std::uint32_t group;
        std::uint32_t left;  // children still to place
    };
    std::vector<Frame> stack;
    for (auto r : flow.roots) {
        // A root must be the very next group and start at the very next node. One already placed
        // as a child of an earlier root fails here.
        if (r != g || flow.groups[r].first_node != n)
            return fail(Error::msg(fmt::format("root group {} is not next in the walk", r)));
        g = std::uint64_t{r} + 1;
        stack.push_back({r, flow.groups[r].child_count});
        while (!stack.empty()) {
            Frame& top = stack.back();
            // A full group is closed, and the walk goes on with its parent.
            if (top.left == 0) {
                stack.pop_back();
                continue;
            }
            // `top` refers into the stack, and the push below may move the stack's storage. The
            // count is lowered and the group copied first; do not use `top` after the push.
            --top.left;
            const std::uint32_t k = top.group;
            // The next child is a group if the next group starts at the current node, otherwise it
            // is the node itself. For a root of 3 children and a group 1 starting at node 1: node
            // 0, then group 1 with its own nodes, then the following node.
            if (g < G && flow.groups[g].first_node == n) {
                Group& child = flow.groups[g];
                child.parent = k;
                stack.push_back({static_cast<std::uint32_t>(g), child.child_count});
                ++g;
            } else if (n >= N) {
                return fail(Error::msg(fmt::format("group {}: more children than nodes", k)));
            } else {
                flow.nodes[n].group = k;
                ++n;
            }
        }
    }
    // Child counts that are too small leave groups or nodes unplaced, which shows here.
    if (g != G || n != N) return fail(Error::msg(fmt::format("tree covers {}/{} groups, {}/{} nodes", g, G, n, N)));
    return {};
}

}  // namespace

Result<std::string> flo_string(std::span<const std::uint8_t> bytes, std::size_t& pos) {
    util::Reader in(bytes, pos);
    auto count = in.u32();
    if (!count) return fail(count.error());
    // The body is checked against what is left before a byte is copied.
    auto body = in.bytes(*count);
    if (!body) return fail(body.error());
    // `pos` moves only on success, so after an error it still marks the start of the string.
    pos = in.pos;
    return util::latin1(*body);
}

Result<Flow> Flow::parse(std::span<const std::uint8_t> bytes) {
    util::Reader in(bytes);
    auto magic = in.u32();
    if (!magic) return fail(magic.error());
    if (*magic != kMagic) return fail(Error::msg("not a FLOW file"));

    Flow flow;
    Header h;
    for (auto* field : {&flow.version, &flow.names_flag, &h.root_count, &h.group_count, &h.node_count, &h.link_count}) {
        auto v = in.u32();
        if (!v) return fail(v.error());
        *field = *v;
    }
    // Tested after the counts are read, so a header cut short is reported as a short read whatever
    // its version.
    if (flow.version >= 2) return fail(Error::msg(fmt::format("version {} (the loader accepts < 2)", flow.version)));
    if (auto r = read_records(in, h, flow); !r) return fail(r.error());
    std::size_t pos = in.pos;
    if (flow.names_flag != 0)
        if (auto r = read_names(bytes, pos, flow); !r) return fail(r.error());
    // Bytes left after the last record or name are an error, not ignored.
    if (pos != bytes.size())
        return fail(Error::msg(fmt::format("data not fully consumed: {:#x} of {:#x}", pos, bytes.size())));
    if (auto r = check(flow); !r) return fail(r.error());
    if (auto r = build_tree(flow); !r) return fail(r.error());
    return flow;
}

std::optional<std::uint32_t> Flow::node_by_hash(std::uint32_t hash) const {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].hash == hash) return static_cast<std::uint32_t>(i);
    return std::nullopt;
}

std::optional<std::uint32_t> Flow::node_by_name(std::string_view name) const {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name && zvk_core::eq_ignore_ascii_case(*nodes[i].name, name)) return static_cast<std::uint32_t>(i);
    return std::nullopt;
}

std::optional<std::uint32_t> Flow::exit_to(std::uint32_t node, std::uint32_t hash) const {
    if (node >= nodes.size()) return std::nullopt;
    const Node& n = nodes[node];
    for (std::uint32_t p = 0; p < n.link_count; ++p) {
        // The sum is formed in 64 bits before indexing, as in `check`. The result `p` counts from
        // the node's own first link, which is the form `take_exit` expects.
        const Link& l = links[std::uint64_t{n.first_link} + p];
        const std::uint32_t target_hash = l.flags == kLinkToGroup ? groups[l.target].hash : nodes[l.target].hash;
        if (target_hash == hash) return p;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> Flow::take_exit(std::uint32_t node, std::uint32_t position) const {
    if (node >= nodes.size()) return std::nullopt;
    const Node& n = nodes[node];
    if (position >= n.link_count) return std::nullopt;
    const Link& l = links[std::uint64_t{n.first_link} + position];
    // The first node of the group's subtree may belong to a group nested inside it.
    return l.flags == kLinkToGroup ? groups[l.target].first_node : l.target;
}

}  // namespace zvk_formats::flow
