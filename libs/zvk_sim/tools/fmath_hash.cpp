// Prints the hash of the portable maths functions over the fixed sample, for
// comparing builds.
#include <cinttypes>
#include <cstdio>

#include "fmath_sample.hpp"

int main() {
    std::printf("%016" PRIx64 "\n", zvk_sim::fmath_sample::outputs_hash(200000));
    return 0;
}
