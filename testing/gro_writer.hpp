#pragma once
// Writer of synthetic render-stage definition texts (.gro) for the tests.

#include <string>
#include <vector>

namespace zvk_testing {

struct GroBlock {
    std::string name;
    std::vector<std::vector<std::string>> stages;  // each the lines of one braced stage
};

// Every block as its name, then its stages in braces, one line per text.
std::string write_gro(const std::vector<GroBlock>& blocks);

}  // namespace zvk_testing
