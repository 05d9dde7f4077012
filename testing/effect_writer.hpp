#pragma once
// Writer of synthetic effect definition texts (.pot .got .trl) and of the
// goal settings console script, for the tests.

#include <string>
#include <utility>
#include <vector>

namespace zvk_testing::fx {

struct Block {
    std::string kind;  // MATERIAL, GEOM, TRAIL, BEHAVIOUR, DESCRIPTOR, ...
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;  // "key = value" lines
};

// Each block as '<KIND name = "NAME">', then its entries in braces.
std::string write_blocks(const std::vector<Block>& blocks);

// goalfx.cli: one "name value" line each.
std::string write_cli(const std::vector<std::pair<std::string, std::string>>& lines);

}  // namespace zvk_testing::fx
