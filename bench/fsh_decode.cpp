// Decoding an 8-bit 1024 x 1024 bank with all its mip levels to RGBA.

#include <array>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "testing/fsh_writer.hpp"
#include "zvk_formats/fsh.hpp"

namespace {

// Builds an indexed bank with eleven mip levels, from 1024 x 1024 down to 1 x 1, then times the
// decoding of its levels one after another. Writing and parsing happen once, before the timed
// loop. The result is reported as a pixel rate, since the levels differ greatly in size.
std::vector<std::uint8_t> make_bank() {
    std::vector<std::vector<std::uint8_t>> levels;
    for (unsigned i = 0; i <= 10; ++i) {
        const std::size_t side = 1024u >> i;
        std::vector<std::uint8_t> level(side * side);
        // The factor 7 is odd, so any 256 texels in a row use all 256 palette entries; adding i
        // shifts the pattern from level to level.
        for (std::size_t k = 0; k < level.size(); ++k) level[k] = static_cast<std::uint8_t>(k * 7 + i);
        levels.push_back(std::move(level));
    }
    std::vector<std::array<std::uint8_t, 4>> palette;
    for (unsigned k = 0; k < 256; ++k) {
        const auto v = static_cast<std::uint8_t>(k);
        palette.push_back({v, static_cast<std::uint8_t>(255 - v), v, 255});
    }
    const zvk_testing::FshImage image{"big", {zvk_testing::fsh_pixels(zvk_formats::fsh::kIndexed8, 1024, 1024, levels),
                                              zvk_testing::fsh_palette32(palette)}};
    return zvk_testing::write_fsh({image});
}

void BM_DecodeIndexed8WithMips(benchmark::State& state) {
    const std::vector<std::uint8_t> data = make_bank();
    const auto bank = zvk_formats::fsh::Fsh::parse(data);
    if (!bank) {
        state.SkipWithError("bank did not parse");
        return;
    }
    const std::size_t levels = bank->images[0].level_sizes.size();
    std::int64_t pixels = 0;
    for (auto _ : state) {
        for (std::size_t level = 0; level < levels; ++level) {
            auto decoded = bank->decode_rgba(0, level);
            if (!decoded) {
                state.SkipWithError("level did not decode");
                return;
            }
            // With all eleven levels one pass adds 1,398,101 pixels, a third more than the top
            // level alone.
            pixels += decoded->width * decoded->height;
            benchmark::DoNotOptimize(decoded->rgba.data());
        }
    }
    // kIsRate divides the total by the elapsed time, so the sum must run over all iterations.
    state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeIndexed8WithMips);

}  // namespace
