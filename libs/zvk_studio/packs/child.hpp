#pragma once
// Starting programs the studio does not wait for. Each child is still
// reaped, by its own process id on a detached thread, so none is left
// defunct and no other wait in the process is disturbed.

#include <filesystem>
#include <string>
#include <vector>

#include "zvk_core/result.hpp"

namespace zvk_studio::packs {

// Starts `program` (searched on PATH when it has no "/") with `args`, the
// studio's working folder, environment and standard streams. The error is
// the system's text.
zvk_core::Result<void, std::string> start_detached(const std::filesystem::path& program,
                                                   const std::vector<std::string>& args);

}  // namespace zvk_studio::packs
