#pragma once
// The old game's mix script: one "Audio.Mixingdesk.FaderSetValue NAME VALUE"
// line per fader, the value written as given (so tests can write bad ones).

#include <string>
#include <utility>
#include <vector>

namespace zvk_testing {

struct MixLine {
    std::string name;
    std::string value;
};

// Lines end in "\r\n" when `crlf`, else "\n".
std::string write_mix(const std::vector<MixLine>& lines, bool crlf = false);

}  // namespace zvk_testing
