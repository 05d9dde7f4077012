/*
 * Writes fader settings as script text by concatenation, checking neither names nor values; no
 * lines give an empty string.
 */
#include "testing/mix_writer.hpp"

namespace zvk_testing {

std::string write_mix(const std::vector<MixLine>& lines, bool crlf) {
    std::string out;
    for (const MixLine& l : lines) {
        out += "Audio.Mixingdesk.FaderSetValue " + l.name + " " + l.value;
        out += crlf ? "\r\n" : "\n";
    }
    return out;
}

}  // namespace zvk_testing
