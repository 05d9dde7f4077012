/*
 * Joins the blocks into one text, with tabs showing the nesting depth; nothing is escaped, and a
 * block without stages still gets its braces.
 */
#include "testing/gro_writer.hpp"

namespace zvk_testing {

std::string write_gro(const std::vector<GroBlock>& blocks) {
    std::string out;
    for (const GroBlock& block : blocks) {
        out += block.name + "\n{\n";
        for (const auto& stage : block.stages) {
            out += "\t{\n";
            for (const std::string& line : stage) out += "\t\t" + line + "\n";
            out += "\t}\n";
        }
        out += "}\n";
    }
    return out;
}

}  // namespace zvk_testing
