#pragma once
// Counts calls of the global operator new and operator delete while
// counting is on, so that tests can show a real-time path allocates and
// frees nothing, or that a decoder takes little memory. Linking this
// library replaces the global operators.

#include <cstddef>

namespace zvk_testing {

struct AllocCount {
    long allocations = 0;
    long frees = 0;
    std::size_t bytes = 0;  // asked of operator new
};

// False in builds whose sanitizer runtime keeps its own operator new, where
// every count stays 0.
bool counts_allocations();

void start_counting();
AllocCount stop_counting();

}  // namespace zvk_testing
