#pragma once
// Timing by the thread's own clock (system time included), for benchmarks
// that compare two pieces of work taking turns: on a loaded machine the
// wall clock also counts the time other processes ran.

#include <algorithm>
#include <ctime>
#include <vector>

namespace zvk_bench {

inline double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace zvk_bench
