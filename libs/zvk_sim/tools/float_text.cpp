// Prints random f64 and f32 values with the state text's float forms, one
// per line: "d <bits> <text>" or "f <bits> <text>", for checking against an
// independent shortest round-trip printer (tools/check_float_text.py).
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "zvk_core/rust_fmt.hpp"

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
    std::uint64_t s = 0x853c49e6748fea9bull;
    auto next = [&] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    };
    char buf[zvk_core::debug_text_max];
    for (long i = 0; i < count; ++i) {
        // Half raw bit patterns, half ordinary magnitudes with few digits.
        double d = NAN;
        std::uint64_t bits = 0;
        while (std::isnan(d)) {
            bits = next();
            d = std::bit_cast<double>(bits);
            if (i % 2) d = static_cast<double>(static_cast<std::int64_t>(bits >> 40) - (1 << 23)) / std::pow(10.0, double(i % 23) - 6);
        }
        std::size_t n = zvk_core::write_debug(buf, d);
        std::printf("d %016" PRIx64 " %.*s\n", std::bit_cast<std::uint64_t>(d), static_cast<int>(n), buf);

        float f = static_cast<float>(d);
        while (i % 2 == 0 && (f = std::bit_cast<float>(static_cast<std::uint32_t>(next() >> 32)), std::isnan(f))) {
        }
        n = zvk_core::write_debug(buf, f);
        std::printf("f %08" PRIx32 " %.*s\n", std::bit_cast<std::uint32_t>(f), static_cast<int>(n), buf);
    }
    return 0;
}
