#pragma once
// The hand-over between a build worker and the GUI thread: the worker
// stores its one outcome, the GUI thread takes it out once a frame.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zvk_core/result.hpp"

namespace zvk_studio::packs {

struct BuiltArchive {
    std::filesystem::path archive;
    std::vector<std::string> warnings;
};

// A written archive, or the ready-to-show reason none was.
using BuildOutcome = zvk_core::Result<BuiltArchive, std::string>;

struct BuildSlot {
    std::mutex mutex;
    std::optional<BuildOutcome> outcome;

    void store(BuildOutcome value) {
        std::lock_guard lock(mutex);
        outcome = std::move(value);
    }
    std::optional<BuildOutcome> take() {
        std::lock_guard lock(mutex);
        std::optional<BuildOutcome> taken = std::move(outcome);
        outcome.reset();
        return taken;
    }
};

}  // namespace zvk_studio::packs
