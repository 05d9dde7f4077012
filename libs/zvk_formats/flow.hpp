#pragma once
// The screen flow graph (".flo", magic "FLOW"): nodes (screens) gathered in
// nested groups, each node with an ordered list of exits to nodes or groups.
// `Flow::parse` checks the whole file and rebuilds the group tree, so the
// queries below never fail. A `Flow` is immutable and may be shared between
// threads.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_formats/util.hpp"

namespace zvk_formats::flow {

inline constexpr std::uint32_t kLinkToNode = 0;
inline constexpr std::uint32_t kLinkToGroup = 1;

struct Group {
    std::optional<std::uint32_t> parent;  // none for the roots
    std::optional<std::string> name;      // when the file has names
    std::uint32_t hash = 0;
    std::uint32_t first_node = 0;   // where the group's subtree starts, in file order
    std::uint32_t child_count = 0;  // direct children, groups and nodes together
    bool operator==(const Group&) const = default;
};

struct Node {
    std::optional<std::string> name;
    std::optional<std::array<std::string, 3>> strings;
    std::uint32_t group = 0;
    std::uint32_t hash = 0;
    std::array<std::uint32_t, 3> string_hashes{};
    std::uint32_t id = 0;
    std::uint32_t first_link = 0;
    std::uint32_t link_count = 0;
    bool operator==(const Node&) const = default;
};

struct Link {
    std::uint32_t target = 0;
    std::uint32_t flags = 0;  // kLinkToNode or kLinkToGroup
    bool operator==(const Link&) const = default;
};

struct Flow {
    std::uint32_t version = 0;
    std::uint32_t names_flag = 0;
    std::vector<std::uint32_t> roots;
    std::vector<Group> groups;
    std::vector<Node> nodes;
    std::vector<Link> links;

    static util::Result<Flow> parse(std::span<const std::uint8_t> bytes);

    // The first node, in file order, with this name hash.
    std::optional<std::uint32_t> node_by_hash(std::uint32_t hash) const;
    // The first node whose name equals `name`, ASCII letters without case.
    std::optional<std::uint32_t> node_by_name(std::string_view name) const;
    // The position, among the node's exits in link order, of the first whose
    // target (a node, or a group) has this hash.
    std::optional<std::uint32_t> exit_to(std::uint32_t node, std::uint32_t hash) const;
    // Where the node's exit at `position` leads; a group link leads to the
    // group's first node.
    std::optional<std::uint32_t> take_exit(std::uint32_t node, std::uint32_t position) const;
};

// One counted string (u32 byte count, Latin-1 bytes) at `pos`, which moves
// past it.
util::Result<std::string> flo_string(std::span<const std::uint8_t> bytes, std::size_t& pos);

}  // namespace zvk_formats::flow
