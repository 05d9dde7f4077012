#pragma once
// The checks of one pack folder: what the remaster would ignore, refuse or
// miss in it. Each finding is ready to show; an `Error` finding stops the
// pack archive from being built.

#include <string>
#include <vector>

#include "zvk_packs/pack.hpp"

namespace zvk_packs {

enum class Severity { Warning, Error };

struct Finding {
    Severity severity = Severity::Warning;
    std::string text;

    bool operator==(const Finding&) const = default;
};

// Reads the folder, its shader list and its texture list afresh and never
// fails: what cannot be read is skipped or becomes a finding. Findings come
// in the order of the checks: unknown parts, tuning in a visual pack, the
// reserved scripts, the shader list, the engine, the texture list.
std::vector<Finding> check(const Pack& pack);

}  // namespace zvk_packs
