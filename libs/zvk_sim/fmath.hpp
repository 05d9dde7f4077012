#pragma once
// The simulation's transcendental functions, computed in software from
// IEEE-exact operations only (+, -, *, /, sqrt, integer arithmetic), so that
// every machine and every build gives the same bits: peers of an online
// match compare the state they produce. Never replace them with the system
// maths library for anything that reaches the match state.
//
// Accuracy: below one unit in the last place over the whole domain.
// Concurrency: pure functions; any thread may call them.

namespace zvk_sim::fmath {

double sin(double x);
double cos(double x);
double acos(double x);  // NaN outside [-1, 1]
double exp(double x);

// Single-precision forms, rounded once from the double result.
float sin_f32(float x);
float cos_f32(float x);

}  // namespace zvk_sim::fmath
