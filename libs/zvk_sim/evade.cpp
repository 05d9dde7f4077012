/*
 * Steers the carrier one tick at a time. Evade::update either continues the running manoeuvre
 * through Step::run or, when mode is None, decides afresh from the chaser's distance, testing the
 * closest range first. Step holds references to the Evade state, the generator and the output, so
 * a manoeuvre started by a decision acts within the same tick. The order and number of draws are
 * part of the behaviour: moving a draw past a test shifts all later random values.
 */
#include "zvk_sim/evade.hpp"

#include <cmath>

#include "zvk_sim/fmath.hpp"

namespace zvk_sim::evade {

namespace {

constexpr double two_pi = 6.283185307179586;

Vec3 flat_unit(const Vec3& v) { return unit(Vec3{v[0], 0, v[2]}); }

// Towards the middle of the opposing hoop line.
Vec3 to_line(const Input& in) {
    const Vec3& K = in.carrier_pos;
    return unit(Vec3{in.sign * in.line - K[0], 0, -K[2]});
}

struct Step {
    Evade& e;
    rng::Rand& rand;
    const Probs& probs;
    const Input& in;
    Output& out;

    void spin(bool fresh) {
        // The starting tick counts as 1, so a spin lasts twelve updates in all; run() continues it
        // with fresh false.
        const std::int32_t c = fresh ? 1 : e.counter + 1;
        out.dir = to_line(in);
        e.counter = c;
        if (c == 12) {
            e.mode = Mode::None;
            e.prev = Mode::None;
        } else {
            e.prev = Mode::Spin;
        }
    }

    void weave() {
        const std::int32_t c = e.counter;
        const double f = e.behind ? 0.0 : in.sign;
        // A full wave takes 24 ticks: counters 0 to 12 swing to +z, 12 to 24 to -z. At c = 6 the
        // sine is 1, giving {f, 0, 1.5} before normalising. With behind set, c = 0 leaves almost
        // no vector, hence the length test below.
        Vec3 d{f, 0, 1.5 * fmath::sin(c * two_pi / 24)};
        if (len2(d) > 0.001) d = unit(d);
        out.dir = d;
        // Both values are drawn before any condition is looked at, so a weave tick costs two draws
        // whether or not a dodge is possible.
        const double u4 = rand.unit();
        const double u5 = rand.unit();
        if ((c == 8 || c == 20) && in.dodge_ok && u4 <= 0.1 && u5 <= probs.dodge) {
            out.dodge = true;
            out.dodge_type = 9;
        }
        e.counter = c + 1;
        if (e.counter == 12 || e.counter == 24) {
            e.mode = Mode::None;
            e.prev = Mode::None;
        } else {
            e.prev = Mode::Weave;
        }
    }

    void dodge() {
        out.dir = flat_unit(in.carrier_fwd);
        const double u6 = rand.unit();
        const double r = probs.roll;
        // Cumulative thresholds on one draw; types 6 and 7 share roll equally. With roll 0.4 and
        // loop_ 0.3, u6 = 0.15 gives 6, 0.3 gives 7, 0.6 gives 8 and 0.9 gives 9.
        out.dodge_type = u6 < 0.5 * r ? 6 : u6 < r ? 7 : u6 < r + probs.loop_ ? 8 : 9;
        out.dodge = true;
        e.mode = Mode::None;
        e.prev = Mode::None;
    }

    void loop() {
        static constexpr std::int32_t limits[5] = {6, 12, 18, 24, 48};
        // Advances at most one leg per tick. A leg that was handed back although its limit has
        // passed moves forward again on the next tick, so the chaser is tested anew.
        if (e.leg < 5 && e.counter > limits[e.leg]) e.leg += 1;
        const double a = in.sign;
        const double dx = in.chaser_pos[0] - in.carrier_pos[0], dz = in.chaser_pos[2] - in.carrier_pos[2];
        const Vec3 p{dx, 0, dz};
        const bool close = len(p) < 3;
        // p is not normalised: the chaser must be more than 0.707 units ahead along d and within 3
        // units overall.
        auto turns_back = [&](const Vec3& d) { return dot(d, p) > 0.707 && close; };
        // Each leg may hand back to the one before it within the same tick.
        Index leg = e.leg;
        bool drew = false;
        for (;;) {
            if (leg == 0) {
                out.dir = unit(Vec3{0, 0, a * e.sign});
                break;
            }
            if (leg == 1) {
                out.dir = {-a, 0, 0};
                if (-a * dx > 0.707 && close) {
                    leg = 0;
                    continue;
                }
                break;
            }
            if (leg == 2) {
                out.dir = unit(Vec3{0, 0, -a * e.sign});
                if (turns_back(out.dir)) {
                    leg = 1;
                    continue;
                }
                break;
            }
            if (leg == 3) {
                out.dir = unit(Vec3{a, 0, -a * e.sign});
                if (turns_back(out.dir)) {
                    leg = 2;
                    // Sends leg 2 to the other side: with a = 1 and sign = 1, leg 3 headed for -z
                    // and leg 2 now heads for +z.
                    e.sign = -e.sign;
                    continue;
                }
                break;
            }
            if (leg == 4) {
                out.dir = flat_unit(in.carrier_fwd);
                if (turns_back(out.dir)) {
                    leg = 3;
                    continue;
                }
                drew = true;
                break;
            }
            break;  // leg 5
        }
        e.leg = leg;
        // Drawn only if leg 4 is kept; a tick that hands back to leg 3 draws nothing.
        if (drew) {
            const double k1 = rand.unit();
            const double k2 = rand.unit();
            if (k1 <= 0.1 && e.counter == 36 && in.dodge_ok && k2 <= probs.dodge) {
                out.dodge = true;
                out.dodge_type = 9;
            }
        }
        e.counter += 1;
        if (leg == 5) {
            e.mode = Mode::None;
            e.prev = Mode::None;
        } else {
            e.prev = Mode::Loop;
        }
    }

    void run(Mode m) {
        switch (m) {
            case Mode::Loop: loop(); break;
            case Mode::Weave: weave(); break;
            case Mode::Dodge: dodge(); break;
            case Mode::Spin: spin(false); break;
            case Mode::None: break;
        }
    }
};

}  // namespace

Output Evade::update(rng::Rand& rand, const Probs& probs, const Input& in) {
    Output out;
    out.dir = {in.sign, 0, 0};
    Step step{*this, rand, probs, in, out};
    if (mode != Mode::None) {
        step.run(mode);
        return out;
    }

    const Vec3& K = in.carrier_pos;
    const Vec3& H = in.chaser_pos;
    const double a = in.sign;
    const double dx = H[0] - K[0], dz = H[2] - K[2];
    const double d = len(sub(H, K));
    behind = false;
    sign = 1.0;
    bool spin_pending = false;
    double w = a;

    // Starting a manoeuvre ends the fresh decision.
    if (d < 3) {
        const double u1 = rand.unit();
        spin_pending = true;
        if (u1 < probs.spin) {
            // True for a chaser ahead, level or less than one unit behind along the attack
            // direction. With a = -1 and dx = 2 the product is -2, so the dodge is considered
            // instead.
            if (a * dx > -1) {
                mode = Mode::Loop;
                counter = 0;
                leg = 0;
                if (dz > 0) sign = -1.0;
                step.loop();
                return out;
            }
            if (len(K) <= 0.5 * in.line) {
                const double u2 = rand.unit();
                if (u2 <= probs.dodge && in.dodge_ok) {
                    step.dodge();
                    return out;
                }
            }
            behind = true;
            w = 0;
            spin_pending = false;
        }
    }
    if (d < 15) {
        const double u3 = rand.unit();
        if (u3 >= probs.weave) {
            mode = Mode::Spin;
            step.spin(true);
            return out;
        }
        const double s = len(in.carrier_vel);
        // Compares gaps half a second ahead: O if the carrier runs straight on, N if it veers to
        // -z, J to +z. Weaving starts only if a side beats O, on the side with the larger gap;
        // in.wide overrides that choice and turns towards z = 0.
        const Vec3 Hp = add(H, scale(in.chaser_vel, 0.5));
        const double O = len(sub(Hp, add(K, scale(Vec3{a, 0, 0}, 0.5 * s))));
        const double N = len(sub(Hp, add(K, scale(Vec3{w, 0, -1}, 0.5 * s))));
        const double J = len(sub(Hp, add(K, scale(Vec3{w, 0, 1}, 0.5 * s))));
        if (J > O || N > O) {
            mode = Mode::Weave;
            counter = J < N ? 12 : 0;
            if (in.wide) counter = K[2] > 0 ? 12 : 0;
            step.weave();
            return out;
        }
    }
    if (spin_pending) {
        mode = Mode::Spin;
        step.spin(true);
        return out;
    }
    // The counter carries on where it stood, but behind and sign have just been reset.
    if (prev != Mode::None) {
        mode = prev;
        step.run(mode);
        return out;
    }
    out.dir = a * dx > 0 ? avoid({a, 0, 0}, in).first : to_line(in);
    prev = Mode::None;
    return out;
}

std::pair<Vec3, bool> avoid(const Vec3& dir, const Input& in) {
    const Vec3 D = sub(in.chaser_pos, in.carrier_pos);
    const double d = len(D);
    const Vec3 R = sub(in.chaser_vel, in.carrier_vel);
    if (!(d > 1.5)) return {dir, false};
    const double closing = -dot(unit(D), unit(R)) * len(R);
    // Time until the two are 1.5 apart: 5 away and closing at 10 gives 0.35. The floor of 1 keeps
    // the divisor positive for a receding chaser.
    const double t = (d - 1.5) / fmax(closing, 1.0);
    if (!(t < 1)) return {dir, false};
    const double h = std::sqrt(D[0] * D[0] + D[2] * D[2]);
    Vec3 p{D[2], 0, -D[0]};
    // A chaser straight above gives h = 0; p then stays zero, avoiding a division by zero.
    if (h > 0) p = {p[0] / h, 0, p[2] / h};
    const double e = dot(unit(R), p);
    const Vec3 side = e > 0 ? scale(p, -1) : p;
    return {add(scale(dir, 0.5), scale(side, 0.5)), e > 0};
}

}  // namespace zvk_sim::evade
