#pragma once
// Formation state records: the moving frame, one slot of a formation run,
// a single-player runner and a team's formation state. The formation
// choice and motion work on these.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "zvk_sim/vec.hpp"

namespace zvk_sim::formation {

// A formation entry as the slots share it: read-only, with its state text
// rendered once when the database is built, since it never changes during
// a match.
struct Entry {
    std::string name;
    std::string text;  // the entry's record text, as the state text prints it
};

struct Frame {
    double cap = 0;
    std::array<Vec3, 21> pos{};
    std::array<Vec3, 21> vel{};
    bool operator==(const Frame&) const = default;
};

struct Slot {
    bool active = false;
    std::uint32_t side = 0;
    Index player = 0;
    Index reference = 0;
    bool done = false;
    std::shared_ptr<const Entry> formotion;  // absent when empty
    Index waypoint = 0;
    std::int32_t tick = 0;
    std::int32_t seg_start = 0;
    std::int32_t seg_end = 0;
    std::int32_t n = 0;
    Vec3 a{};
    Vec3 b{};
    std::pair<Vec3, Vec3> start{};
    std::pair<Vec3, Vec3> end{};
    std::optional<Frame> frame;
    Vec3 trail{};
};

struct Runner {
    Slot slot;
    double cap = 0;
    std::array<double, 2> turn{};
};

// A team's formation state; the shared databases are added with the
// formation runs.
struct Team {
    std::optional<Index> active;
    std::array<Slot, 3> slots{};
    Index list = 18;
    Index next = 0;
    std::array<double, 2> turn{};
    std::uint32_t challenge = 0;
};

}  // namespace zvk_sim::formation
