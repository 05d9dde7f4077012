#pragma once
// Formations: the chasers that do not hold the ball run short scripted
// paths from the formation-motion database, laid out around a moving frame
// that follows a reference player. This file holds the match's formation
// database, the per-team formation state with its three slots, the
// single-slot runner, the pickers and the motion of one slot, and the two
// motion helpers of the tick (`turn_towards`, `glide`).
//
// Every picker draws from the match's generator; the order of draws is part
// of the match's determinism.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zvk_formats/formotion.hpp"
#include "zvk_sim/rng.hpp"
#include "zvk_sim/vec.hpp"

namespace zvk_sim::formation {

// A formation entry as the slots share it: read-only, with its state text
// rendered once when the database is built, since it never changes during
// a match.
struct Entry {
    zvk_formats::formotion::Formotion data;
    std::string text;  // the entry's record text, as the state text prints it

    static std::shared_ptr<const Entry> make(zvk_formats::formotion::Formotion f);
};
using EntryRef = std::shared_ptr<const Entry>;

// The 17 formation lists of one match, indexed by situation (0 "Free" ..
// 16 "RammetDefend").
struct Db {
    std::array<std::vector<EntryRef>, 17> lists;

    Db() = default;
    // Formations shared between lists are shared entries.
    explicit Db(const zvk_formats::formotion::Database& database);
};

// The tick's view of one player.
struct Body {
    Vec3 pos{};
    Vec3 vel{};
    bool free = false;  // no scripted path: formations may move it
};

// One slot's move for one tick. Kinds: 0 move, 1 move and face `dir`,
// 2 nothing.
struct Step {
    std::uint64_t kind = 2;
    Vec3 dir{};
    Index player = 0;
    Vec3 pos{}, vel{}, curve_pos{}, curve_vel{};
};

struct Frame {
    double cap = 0;
    std::array<Vec3, 21> pos{};
    std::array<Vec3, 21> vel{};
    bool operator==(const Frame&) const = default;

    static Frame make(const Vec3& pos, const Vec3& vel, double cap);
    void update(const Vec3& target_pos, const Vec3& target_vel);
};

struct Slot {
    bool active = false;
    std::uint32_t side = 0;
    Index player = 0;
    Index reference = 0;
    bool done = false;
    EntryRef formotion;  // absent when empty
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

// A team's formation state; both teams share one `db`.
struct Team {
    std::optional<Index> active;
    std::array<Slot, 3> slots{};
    std::shared_ptr<const Db> db;
    std::shared_ptr<const Db> own_db;
    Index list = 18;
    Index next = 0;
    std::array<double, 2> turn{};
    std::uint32_t challenge = 0;

    void assign(const std::array<Index, 3>& chasers, std::optional<Index> active_player, bool keeper_has_ball);
    void release(std::size_t k);
    void select(rng::Rand& rand, const Team& other, const std::vector<Body>& bodies, std::uint32_t situation);
    // One tick of every running slot, kinds 0 and 1 only.
    std::vector<Step> run(const std::vector<Body>& bodies);
};

struct Filter {
    std::uint32_t side = 0;
    std::uint32_t excluded = 16;
    std::uint32_t situation = 0;
    std::int32_t pair = -1;
};

EntryRef pick(rng::Rand& rand, const Db* own, const Db& db, Index list, const Filter& filter);
EntryRef pick_beater(rng::Rand& rand, const Db& db, Index list, std::uint32_t mask, std::int32_t defend);
EntryRef pick_rammet(rng::Rand& rand, const Db& db, Index list, std::uint32_t mask);
EntryRef pick_defence(rng::Rand& rand, const Db* own, const Db& db, std::int32_t defend, bool marked);

void start_slot(Slot& slot, const EntryRef& formation, const Body& body, double c, double s, double scale);
Step run_slot_on(Slot& slot, const std::array<double, 2>& turn, const std::optional<std::pair<Vec3, Vec3>>& target,
                 const Body& body, double cap);

// Spherical interpolation between two unit vectors.
Vec3 turn_towards(const Vec3& from, const Vec3& to, double t);
// A capped, accelerated step towards goal_pos + goal_offset.
std::pair<Vec3, Vec3> glide(const Vec3& pos, const Vec3& vel, const Vec3& goal_pos, const Vec3& goal_offset,
                            double speed, double accel);

// The next lists after the Lobbet changes team, by current list.
Index attack_next(Index list);
Index defence_next(Index list);

}  // namespace zvk_sim::formation
