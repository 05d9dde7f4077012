#pragma once
// Counts calls of the global operator new and operator delete while
// counting is on, so that tests can show a real-time path allocates and
// frees nothing. Linking this library replaces the global operators.

namespace zvk_testing {

struct AllocCount {
    long allocations = 0;
    long frees = 0;
};

void start_counting();
AllocCount stop_counting();

}  // namespace zvk_testing
