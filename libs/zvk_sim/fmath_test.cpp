/*
 * Measures the functions against MPFR at 256 bits and pins their exact output. Each accuracy test
 * hands check() a Case with a reference, our function and an argument generator; check() keeps the
 * worst error UlpMeter reports and requires it to stay below one unit in the last place. Special
 * values are tested separately, and a hash over many outputs guards the bits themselves, which an
 * error bound alone cannot do.
 */
#include "zvk_sim/fmath.hpp"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "tools/fmath_sample.hpp"

namespace {

using zvk_sim::fmath_sample::SplitMix;

constexpr int arguments_per_function = 1'000'000;

// |got - exact| in units of the last place of the exact value, for a format
// of `digits` significant bits whose smallest step is 2^min_exp.
class UlpMeter {
public:
    UlpMeter() {
        // The argument list is variadic and ends at a null pointer, which must be cast to mpfr_ptr
        // to be passed with the right type.
        mpfr_inits2(256, arg_, ref_, diff_, static_cast<mpfr_ptr>(nullptr));
    }
    ~UlpMeter() { mpfr_clears(arg_, ref_, diff_, static_cast<mpfr_ptr>(nullptr)); }
    // A copy would share the MPFR numbers' storage and clear it a second time.
    UlpMeter(const UlpMeter&) = delete;
    UlpMeter& operator=(const UlpMeter&) = delete;

    using Exact = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

    double error(Exact f, double x, double got, int digits, int min_exp) {
        // Exact, since 256 bits hold any double's 53.
        mpfr_set_d(arg_, x, MPFR_RNDN);
        f(ref_, arg_, MPFR_RNDN);
        // NaN, zero and infinity have no last place to measure in, so here the result either
        // matches in kind or counts as infinitely wrong.
        if (mpfr_nan_p(ref_)) return std::isnan(got) ? 0.0 : std::numeric_limits<double>::infinity();
        if (mpfr_zero_p(ref_)) return got == 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
        if (mpfr_inf_p(ref_)) return std::isinf(got) ? 0.0 : std::numeric_limits<double>::infinity();
        mpfr_sub_d(diff_, ref_, got, MPFR_RNDN);
        mpfr_abs(diff_, diff_, MPFR_RNDN);
        // For a double result near 1.5 the exponent is 1, so one unit is 2^(1 - 53) = 2^-52. Below
        // the normal range the spacing stops shrinking, which the min_exp floor reflects.
        long ulp_exp = mpfr_get_exp(ref_) - digits;  // ref in [2^(E-1), 2^E)
        if (ulp_exp < min_exp) ulp_exp = min_exp;
        mpfr_mul_2si(diff_, diff_, -ulp_exp, MPFR_RNDN);
        return mpfr_get_d(diff_, MPFR_RNDN);
    }

private:
    mpfr_t arg_, ref_, diff_;
};

struct Case {
    std::string name;
    UlpMeter::Exact exact;
    std::function<double(double)> ours;
    std::function<double(SplitMix&, int)> argument;
    bool single = false;
};

// Draws the exponent evenly rather than the value, so tiny magnitudes come up as often as huge
// ones.
double log_uniform(SplitMix& rng, double lo_exp, double hi_exp) {
    const double e = rng.uniform(lo_exp, hi_exp);
    const double m = rng.uniform(1.0, 2.0);
    const double v = std::ldexp(m, static_cast<int>(std::floor(e)));
    return (rng.next() & 1) ? -v : v;
}

double trig_argument(SplitMix& rng, int i) {
    switch (i % 10) {
        case 0: case 1: case 2: case 3: return rng.uniform(-4.0, 4.0);
        case 4: case 5: case 6: return rng.uniform(-1000.0, 1000.0);
        case 7: return log_uniform(rng, -40.0, 30.0);
        case 8: return log_uniform(rng, 30.0, 1000.0);
        default: {
            // Close to a multiple of pi/2, where the reduction loses most digits.
            const double k = std::floor(rng.uniform(1.0, 100000.0));
            const double x = k * 1.5707963267948966;
            // k * pi/2 is already rounded; stepping to a neighbouring double on either side also
            // tests arguments just off that point.
            return std::nextafter(x, (rng.next() & 1) ? 0.0 : 1e300);
        }
    }
}

// The same mix within the range of single precision.
double trig_argument_f32(SplitMix& rng, int i) {
    // Exponents up to 1000 would become infinite as a float; these stay at or below 2^127.
    if (i % 10 == 8) return log_uniform(rng, 30.0, 127.0);
    return trig_argument(rng, i);
}

void check(const Case& c) {
    UlpMeter meter;
    SplitMix rng{std::hash<std::string>{}(c.name)};
    double worst = 0.0, worst_arg = 0.0;
    for (int i = 0; i < arguments_per_function; ++i) {
        double x = c.argument(rng, i);
        // Rounded before both calls, so the reference and our function see the same float.
        if (c.single) x = static_cast<float>(x);
        const double got = c.ours(x);
        const double err = c.single ? meter.error(c.exact, x, got, 24, -149) : meter.error(c.exact, x, got, 53, -1074);
        if (err > worst) {
            worst = err;
            worst_arg = x;
        }
    }
    // Hexfloat prints the argument exactly, so a failure can be reproduced.
    EXPECT_LT(worst, 1.0) << c.name << " worst at " << std::hexfloat << worst_arg;
}

TEST(FmathAccuracy, SinWithinOneUlp) {
    check({"sin", mpfr_sin, [](double x) { return zvk_sim::fmath::sin(x); }, trig_argument});
}

TEST(FmathAccuracy, CosWithinOneUlp) {
    check({"cos", mpfr_cos, [](double x) { return zvk_sim::fmath::cos(x); }, trig_argument});
}

TEST(FmathAccuracy, AcosWithinOneUlp) {
    check({"acos", mpfr_acos, [](double x) { return zvk_sim::fmath::acos(x); }, [](SplitMix& rng, int i) {
               // Values 1 - 2^-k and their negatives crowd towards the ends of the domain, where
               // acos nears 0 or pi.
               if (i % 5 == 0) return (rng.next() & 1 ? -1.0 : 1.0) * (1.0 - std::ldexp(1.0, -static_cast<int>(rng.uniform(1, 53))));
               if (i % 5 == 1) return log_uniform(rng, -60.0, -1.0);
               return rng.uniform(-1.0, 1.0);
           }});
}

TEST(FmathAccuracy, ExpWithinOneUlp) {
    check({"exp", mpfr_exp, [](double x) { return zvk_sim::fmath::exp(x); }, [](SplitMix& rng, int i) {
               if (i % 4 == 0) return rng.uniform(-1.0, 1.0);
               if (i % 4 == 1) return log_uniform(rng, -60.0, 0.0);
               // Reaches from subnormal results up to just below overflow.
               return rng.uniform(-745.0, 709.78);
           }});
}

TEST(FmathAccuracy, SinF32WithinOneUlp) {
    check({"sinf", mpfr_sin, [](double x) { return double(zvk_sim::fmath::sin_f32(static_cast<float>(x))); },
           trig_argument_f32, true});
}

TEST(FmathAccuracy, CosF32WithinOneUlp) {
    check({"cosf", mpfr_cos, [](double x) { return double(zvk_sim::fmath::cos_f32(static_cast<float>(x))); },
           trig_argument_f32, true});
}

TEST(Fmath, SpecialValues) {
    namespace fm = zvk_sim::fmath;
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(fm::sin(inf)));
    EXPECT_TRUE(std::isnan(fm::cos(-inf)));
    EXPECT_TRUE(std::isnan(fm::sin(std::nan(""))));
    EXPECT_TRUE(std::isnan(fm::acos(1.5)));
    EXPECT_TRUE(std::isnan(fm::acos(std::nan(""))));
    // Needs signbit because -0.0 == 0.0 holds.
    EXPECT_TRUE(std::signbit(fm::sin(-0.0)));
    EXPECT_EQ(fm::cos(-0.0), 1.0);
    EXPECT_EQ(fm::acos(1.0), 0.0);
    EXPECT_EQ(fm::acos(-1.0), 3.141592653589793);
    EXPECT_EQ(fm::acos(0.0), 1.5707963267948966);
    EXPECT_EQ(fm::exp(0.0), 1.0);
    EXPECT_EQ(fm::exp(-inf), 0.0);
    EXPECT_EQ(fm::exp(inf), inf);
    // Exactly 710 passes the early x > 710.0 test, so the infinity comes from the final scaling.
    EXPECT_EQ(fm::exp(710.0), inf);
    EXPECT_EQ(fm::exp(-750.0), 0.0);
    EXPECT_EQ(fm::exp(-745.0), 0x1p-1074);  // the smallest subnormal
    EXPECT_EQ(fm::exp(1.0), 2.718281828459045);
}

// The same bits as every other build: this value also comes out of the
// -O0, -O3 and clang++ builds of tools/check_fmath_builds.sh.
TEST(Fmath, OutputHashIsPinned) {
    // Even a last-bit change that keeps the error below one unit alters the hash.
    EXPECT_EQ(zvk_sim::fmath_sample::outputs_hash(200000), 0xb1b765eaa243f135ull);
}

}  // namespace
