/*
 * Joins the strings as they are, with no escaping or checks, so a quote in a name or a line break
 * in a value reaches the parser unchanged.
 */
#include "testing/effect_writer.hpp"

namespace zvk_testing::fx {

std::string write_blocks(const std::vector<Block>& blocks) {
    std::string out;
    for (const Block& b : blocks) {
        out += "<" + b.kind + " name = \"" + b.name + "\">\n{\n";
        for (const auto& [key, value] : b.entries) out += "    " + key + " = " + value + "\n";
        out += "}\n\n";
    }
    return out;
}

std::string write_cli(const std::vector<std::pair<std::string, std::string>>& lines) {
    std::string out;
    for (const auto& [name, value] : lines) out += name + " " + value + "\n";
    return out;
}

}  // namespace zvk_testing::fx
