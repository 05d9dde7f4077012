#pragma once
// Counts the allocations made through operator new while counting is on, so
// tests can show that a frame of animation allocates nothing.

namespace zvk_anim::fixture {

void start_counting();
// The allocations since start_counting.
long stop_counting();

}  // namespace zvk_anim::fixture
