#pragma once
// Screen flow files (".flo") for tests: groups, nodes with their links, and
// the names section. Hashes, link ranges and counts follow from the names
// and links unless set by hand, which makes the broken files.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zvk_testing::flow {

struct Link {
    std::uint32_t target = 0;
    std::uint32_t flags = 0;  // 0: a node, 1: a group
};

struct Group {
    std::string name{};
    std::uint32_t first_node = 0;
    std::uint32_t child_count = 0;
    std::optional<std::uint32_t> hash{};  // else the name's hash
};

struct Node {
    std::string name{};
    std::array<std::string, 3> strings{};
    std::vector<Link> links{};
    std::optional<std::uint32_t> hash{};                       // else the name's hash
    std::array<std::optional<std::uint32_t>, 3> string_hashes{};  // else the string's hash, 0 when empty
    std::uint32_t id = 0;
    std::optional<std::uint32_t> first_link{};  // else where the links before end
    std::optional<std::uint32_t> link_count{};  // else links.size()
};

struct File {
    std::uint32_t version = 1;
    bool names = true;
    std::vector<std::uint32_t> roots{};
    std::vector<Group> groups{};
    std::vector<Node> nodes{};
    std::vector<Link> extra_links{};  // after the nodes' own links
    std::optional<std::uint32_t> link_count{};  // the header's L, else every link written
    std::vector<std::uint8_t> tail{};  // bytes after the last section
};

std::vector<std::uint8_t> write(const File& file);

// Where the names section starts.
std::size_t names_offset(const File& file);

// `depth` groups, each the only child of the one before, the last holding
// one node "Leaf" with no links.
File nested(std::uint32_t depth, bool names = false);

}  // namespace zvk_testing::flow
