/*
 * Builds the text of a screens list in memory. Every name and value passes through word(), so one
 * with spaces stays a single word, while braces, block titles and the end word are written bare.
 */
#include "testing/screens_writer.hpp"

#include <algorithm>

namespace zvk_testing::screens {

std::string word(std::string_view w) {
    const bool plain = !w.empty() && std::none_of(w.begin(), w.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == ' ' || (b >= 0x09 && b <= 0x0D);
    });
    if (plain) return std::string(w);
    return "\"" + std::string(w) + "\"";
}

std::string write(const std::vector<Screen>& screens, std::string_view end) {
    std::string out;
    for (const auto& s : screens) {
        out += word(s.name) + "\n{\n";
        for (const auto& w : s.other_words) out += "\t" + word(w) + "\n";
        if (!s.load_sets.empty()) {
            out += "\tLoadSets\n\t{\n";
            for (const auto& l : s.load_sets) out += "\t\t" + word(l) + "\n";
            out += "\t}\n";
        }
        if (!s.layers.empty()) {
            out += "\tLayers\n\t{\n";
            // An empty field still prints as "" and so keeps its column: number "3" with empty
            // text and script and the default reload gives 3 "" "" noreload.
            for (const auto& l : s.layers)
                out += "\t\t" + word(l.number) + " " + word(l.first_text) + " " + word(l.script_file) + " " +
                       word(l.reload) + "\n";
            out += "\t}\n";
        }
        out += "}\n";
    }
    out += std::string(end) + "\n";
    return out;
}

}  // namespace zvk_testing::screens
