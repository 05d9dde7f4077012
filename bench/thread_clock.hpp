#pragma once
// The thread's CPU time and the median of a set of timings, for benchmarks
// that time their own rounds: on a loaded machine the wall clock also
// counts the time other processes ran.

#include <algorithm>
#include <ctime>
#include <vector>

namespace zvk_bench {

inline double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// 0 for none.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace zvk_bench
