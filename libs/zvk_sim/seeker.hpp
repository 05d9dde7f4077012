#pragma once
// The Whisket, the small ball the seekers race for, and its tuning. It
// flies along the trail by itself; the race only sets its pace.

#include "zvk_sim/console.hpp"
#include "zvk_sim/spline.hpp"
#include "zvk_sim/vec.hpp"

namespace zvk_sim::seeker {

// The f32 nearest a tuning value; beyond f32's range an infinity of its
// sign, as the hardware rounds (a plain cast there is undefined).
float to_f32(double v);

struct SeekerRules {
    float maximum_grab_whisket_distance = 0;
    float maximum_grab_whisket_lateral_offset = 0;
    float whisket_speed_modifier = 0;
    float spline_base_speed = 0;
    float spline_base_scale = 0;
    bool can_catch_whisket = false;
    bool ai_can_catch_whisket = false;

    // A value that is missing or a text reads 0; a flag is its value, not
    // rounded, compared with 0.
    static SeekerRules from_console(const console::Console& console);
};

struct Whisket {
    double param = 0;
    Vec3 pos{};
    Vec3 vel{};
    Vec3 facing{};
    double pace = 0;

    // Where the race begins: ten points into the trail's first long level
    // stretch, moving along it. An empty spline gives a Whisket at rest.
    static Whisket start(const spline::Spline& s, const SeekerRules& rules);
    // One tick of flight; the parameter always advances.
    void update(const spline::Spline& s, const SeekerRules& rules);

    bool operator==(const Whisket&) const = default;
};

// The smallest step of a trail parameter, taken where a segment has no
// length to measure the position against.
inline constexpr double min_advance = 0.0001;

// v moved into the plane perpendicular to up (no division: up is kept as
// the frame gives it).
inline Vec3 flatten(const Vec3& v, const Vec3& up) { return sub(v, scale(up, dot(v, up))); }

// The parameter of pos along the segment from a to a + d, starting at base;
// also the part of pos - a across the segment. With d zero the parameter is
// NaN: callers take their smallest step instead.
struct Along {
    double param = 0;
    Vec3 lateral{};
};
Along along(const Vec3& pos, const Vec3& a, const Vec3& d, double base);

inline bool is_zero(const Vec3& v) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }

}  // namespace zvk_sim::seeker
