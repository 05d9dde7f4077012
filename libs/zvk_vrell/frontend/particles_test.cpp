/*
 * Drives the particle pool one frame at a time through particles_frame and checks the pool, the
 * emitter slots and the returned sparks. A shared scene supplies one image sprite and emitters
 * whose unset spreads leave speed, life and size exact, so the expected numbers can be worked out
 * by hand. Since a particle is stepped in the frame that emits it, expected lives and velocities
 * are already one step on. Several tests clear an emitter's enable slot before the next frame, so
 * that new particles don't blur what happens to the old ones.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "testing/fe_scene.hpp"

namespace {

using zvk_vrell::layer::Kind;

// Holds the image sprite that the emitters draw with; its texture 77 and order 9 are what sparks
// are expected to carry.
struct Spray : zvk_testing::fe_scene::Scene {
    std::size_t image = 0;

    Spray() {
        layer();
        image = add(Kind::Sprite, std::nullopt, 0, 5);
        at(image).set_slot(0xBC, 77);
        at(image).extra = 9;
        // A fixed seed makes each run draw the same random numbers.
        host.random = 1;
    }
    // An emitter of `rate` a second, 1 s life, moving right at 100 units a second.
    std::size_t emitter(float rate) {
        // Ids grow with the object count, so each emitter has its own, and an adjustment keyed by
        // layer hash and id reaches just that one.
        const auto id = 40 + static_cast<std::uint32_t>(host.objects.size());
        const std::size_t e = add(Kind::Particles, std::nullopt, 0, id);
        at(e).set_slot(0xBC, 1);
        at(e).set_slot_f32(0xC4, rate);
        at(e).set_slot_f32(0xCC, 1.0f);
        at(e).set_slot_f32(0xD8, 4.0f);
        at(e).set_slot_f32(0xE4, 100.0f);
        at(e).set_slot_f32(0xF4, 1.0f);
        // The slot stores the index plus one, as 0 stands for no image.
        at(e).set_slot(0x10C, static_cast<std::uint32_t>(image + 1));
        return e;
    }
    std::size_t live() const {
        return static_cast<std::size_t>(std::count_if(host.particle_pool.begin(), host.particle_pool.end(),
                                                      [](const auto& p) { return p.live; }));
    }
    // Counts by emitter index, to show how the pool is shared out when several emitters compete
    // for it.
    std::size_t live_of(std::size_t e) const {
        return static_cast<std::size_t>(std::count_if(host.particle_pool.begin(), host.particle_pool.end(),
                                                      [&](const auto& p) { return p.live && p.emitter == e; }));
    }
};

TEST(Particles, EmissionCountsFollowTheRateInWholeParticlesAFrame) {
    Spray s;
    const std::size_t fast = s.emitter(48.0f), slow = s.emitter(23.0f);
    const std::vector<std::size_t> emitters{fast, slow};
    auto sparks = s.host.particles_frame(emitters);
    // At 24 frames a second, 48 a second is 2 a frame, while 23 a second comes to 0.96 and is cut
    // to 0.
    EXPECT_EQ(s.live_of(fast), 2u);
    EXPECT_EQ(s.live_of(slow), 0u);
    EXPECT_EQ(sparks.size(), 2u);
    (void)s.host.particles_frame(emitters);
    EXPECT_EQ(s.live_of(fast), 4u);
    // A cleared enable stops emission; what was emitted lives on.
    s.at(fast).set_slot(0xBC, 0);
    (void)s.host.particles_frame(emitters);
    EXPECT_EQ(s.live_of(fast), 4u);
    // The disabled emitter's pending count is cleared as well, so nothing is left over to come out
    // later.
    EXPECT_EQ(s.at(fast).slot(0x114), 0u);
}

TEST(Particles, LifeFadesOverItsLastPartAndEnds) {
    Spray s;
    const std::size_t e = s.emitter(24.0f);
    s.at(e).set_slot_f32(0xD4, 0.25f);
    const std::vector<std::size_t> emitters{e};
    auto first = s.host.particles_frame(emitters);
    ASSERT_EQ(first.size(), 1u);
    const auto& p = s.host.particle_pool[0];
    // One second is 24 frames, and 0xD4 at 0.25 puts the start of the fade at 24 * 0.75 = 18. The
    // life reads 23 because the first step has been taken.
    EXPECT_EQ(p.fade, 18);
    EXPECT_EQ(p.life, 23);
    EXPECT_EQ(first[0].quad[0].colour, 0xFF808080u);
    EXPECT_EQ(first[0].tex, (zvk_vrell::draw::TexRef{77, s.host.layers[0].hash, 0}));
    EXPECT_EQ(first[0].order, 9u);
    EXPECT_EQ(first[0].object, e);
    // Without new particles, the first spark of each later frame can only be this one.
    s.at(e).set_slot(0xBC, 0);
    std::vector<std::uint32_t> alpha;  // of the first particle, by life
    for (int frame = 0; frame < 30; ++frame) {
        auto sparks = s.host.particles_frame(emitters);
        if (!sparks.empty()) alpha.push_back(sparks[0].quad[0].colour >> 24);
    }
    ASSERT_EQ(alpha.size(), 23u);  // lives 22 down to 0
    // Entry i belongs to life 22 - i. At 18 the life is not yet below the fade, so alpha is still
    // full.
    EXPECT_EQ(alpha[4], 255u);     // life 18
    EXPECT_LT(alpha[5], 255u);     // life 17: 17/18 of full
    // 17 / 18 * 128 is 120.9, cut to 120 and doubled to 240.
    EXPECT_EQ(alpha[5], std::min(2u * static_cast<std::uint32_t>(17.0f / 18.0f * 128), 255u));
    EXPECT_EQ(alpha.back(), 0u);
    EXPECT_EQ(s.live(), 0u);
}

TEST(Particles, AFullPoolDropsFurtherEmission) {
    Spray s;
    // Each emitter asks for 2400 / 24 = 100 particles a frame, more than the 128 slots can hold
    // between them.
    const std::size_t a = s.emitter(24.0f * 100), b = s.emitter(24.0f * 100);
    const std::vector<std::size_t> emitters{a, b};
    (void)s.host.particles_frame(emitters);
    EXPECT_EQ(s.live_of(a), 100u);
    // The first emitter in the list takes its full 100, which leaves 128 - 100 = 28 for the
    // second.
    EXPECT_EQ(s.live_of(b), 28u);
    // Counts are made anew: the next frame has no room for either.
    auto sparks = s.host.particles_frame(emitters);
    EXPECT_EQ(s.live(), 128u);
    EXPECT_EQ(sparks.size(), 128u);
    // With no free slot nothing was taken from the new count, so it still stands at 100.
    EXPECT_EQ(s.at(a).slot(0x114), 100u);
}

TEST(Particles, VelocityFactorDampsEveryFrame) {
    Spray s;
    const std::size_t e = s.emitter(24.0f);
    const std::vector<std::size_t> emitters{e};
    (void)s.host.particles_frame(emitters);
    EXPECT_FLOAT_EQ(s.host.particle_pool[0].vel[0], 100.0f);  // no slot: only accelerated
    Spray d;
    const std::size_t f = d.emitter(24.0f);
    d.at(f).set_slot_f32(0x100, -0.05f);
    d.at(f).set_slot_f32(0x104, 24.0f);  // 1 unit a frame
    (void)d.host.particles_frame(std::vector<std::size_t>{f});
    // The acceleration of 24 / 24 = 1 is added before the factor is applied: (100 + 1) * 0.95. The
    // other order would give 96.
    EXPECT_FLOAT_EQ(d.host.particle_pool[0].vel[0], 101.0f * 0.95f);
    d.at(f).set_slot(0xBC, 0);
    (void)d.host.particles_frame(std::vector<std::size_t>{f});
    // The second frame repeats the same two steps on the stored velocity, so the damping
    // compounds.
    EXPECT_FLOAT_EQ(d.host.particle_pool[0].vel[0], (101.0f * 0.95f + 1.0f) * 0.95f);
}

TEST(Particles, HiddenEmittersAndInactiveLayersLoseTheirParticlesAtOnce) {
    Spray s;
    const std::size_t e = s.emitter(48.0f);
    const std::vector<std::size_t> emitters{e};
    (void)s.host.particles_frame(emitters);
    ASSERT_EQ(s.live(), 2u);
    s.host.adjustments[{s.host.layers[0].hash, s.at(e).id}].hidden = true;
    // Disabled in the same frame, so the slots just freed can't be refilled and hide the loss.
    s.at(e).set_slot(0xBC, 0);
    EXPECT_TRUE(s.host.particles_frame(emitters).empty());
    EXPECT_EQ(s.live(), 0u);
    s.host.adjustments.clear();
    // Showing the emitter again doesn't bring the old particles back; it has to emit new ones
    // before the layer is tested.
    s.at(e).set_slot(0xBC, 1);
    (void)s.host.particles_frame(emitters);
    ASSERT_EQ(s.live(), 2u);
    s.host.layers[0].active = false;
    s.at(e).set_slot(0xBC, 0);
    (void)s.host.particles_frame(emitters);
    EXPECT_EQ(s.live(), 0u);
}

TEST(Particles, AnEmitterWithoutAnImageMovesItsParticlesUndrawn) {
    Spray s;
    const std::size_t e = s.emitter(24.0f);
    s.at(e).set_slot(0x10C, 0);
    EXPECT_TRUE(s.host.particles_frame(std::vector<std::size_t>{e}).empty());
    ASSERT_EQ(s.live(), 1u);
    // One step at 100 units a second moves the particle about 4.17 units, though no spark came
    // back.
    EXPECT_GT(s.host.particle_pool[0].pos[0], 0.0f);
    // An image that is not a sprite draws nothing either.
    s.at(e).set_slot(0x10C, static_cast<std::uint32_t>(e + 1));
    // The slot now names the emitter itself, whose kind is Particles and neither of the two sprite
    // kinds.
    EXPECT_TRUE(s.host.particles_frame(std::vector<std::size_t>{e}).empty());
}

TEST(Particles, FloatsFromScriptsSaturateIntoLivesAndColours) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    Spray s;
    const std::size_t e = s.emitter(24.0f);
    s.at(e).colour = {nan, inf, -inf, 1.0f};
    s.at(e).set_slot_f32(0xD4, nan);
    auto sparks = s.host.particles_frame(std::vector<std::size_t>{e});
    ASSERT_EQ(sparks.size(), 1u);
    // Red from NaN is 00, green from infinity is FF and blue from minus infinity is 00. Alpha
    // stays FF, because the NaN fade became 0 and no life falls below that.
    EXPECT_EQ(sparks[0].quad[0].colour, 0xFF00FF00u);
    EXPECT_EQ(s.host.particle_pool[0].fade, 0);

    Spray t;
    const std::size_t f = t.emitter(nan);
    t.at(f).set_slot_f32(0xCC, inf);
    EXPECT_TRUE(t.host.particles_frame(std::vector<std::size_t>{f}).empty());  // a NaN rate emits nothing
    t.at(f).set_slot_f32(0xC4, inf);
    (void)t.host.particles_frame(std::vector<std::size_t>{f});
    // An infinite rate saturates to the largest count, so emission stops only when the pool is
    // full.
    EXPECT_EQ(t.live(), 128u);
    // The infinite life saturates too, and the step in the first frame takes 1 off it.
    EXPECT_EQ(t.host.particle_pool[0].life, std::numeric_limits<std::int32_t>::max() - 1);
}

TEST(Particles, CornersTurnTheSquareAboutItsCentre) {
    Spray s;
    const std::size_t e = s.emitter(24.0f);
    // With no speed the particle stays on the emitter's position, so the corners depend on the
    // angle, size and offset alone.
    s.at(e).set_slot_f32(0xE4, 0.0f);
    s.at(e).position = {50.0f, 60.0f, 0.0f, 1.0f};
    s.host.adjustments[{s.host.layers[0].hash, s.at(e).id}].offset = {5.0f, -5.0f};
    auto sparks = s.host.particles_frame(std::vector<std::size_t>{e});
    ASSERT_EQ(sparks.size(), 1u);
    const auto& q = sparks[0].quad;
    const float angle = s.host.particle_pool[0].angle, h = 2.0f, c = std::cos(angle), sn = std::sin(angle);
    // Both centre coordinates come to 55: 50 + 5 across and 60 - 5 down. The size of 4 gives h =
    // 2.
    EXPECT_FLOAT_EQ(q[0].pos[0], 55.0f - h * c + h * sn);
    EXPECT_FLOAT_EQ(q[0].pos[1], 55.0f + h * c + h * sn);
    EXPECT_FLOAT_EQ(q[3].pos[0], 55.0f + h * c - h * sn);
    EXPECT_FLOAT_EQ(q[3].pos[1], 55.0f - h * c - h * sn);
    // The u part sits in the low 16 bits and v in the high ones, so the first corner is u 0, v
    // 4096.
    EXPECT_EQ(q[0].uv, 4096u << 16);
    EXPECT_EQ(q[1].uv, 4096u | 4096u << 16);
    EXPECT_EQ(q[2].uv, 0u);
    EXPECT_EQ(q[3].uv, 4096u);
}

}  // namespace
