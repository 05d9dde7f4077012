// Cutscene script reading: an ordinary 4 MiB script (goal 50 MB/s or more),
// and texts of unclosed heads, whose time must grow linearly with their size.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "testing/match_texts.hpp"
#include "zvk_formats/cs_script.hpp"

namespace {

constexpr std::size_t script_size = std::size_t{4} << 20;

// Built on first use and shared afterwards. Blocks end their lines with CRLF while the lines
// around them use a bare newline, so the parser meets both.
const std::string& script() {
    static const std::string text = [] {
        std::string out;
        for (int i = 0; out.size() < script_size; ++i) {
            const std::string n = std::to_string(i);
            zvk_testing::CsBlock b{"character", "Player " + n,
                                   {{"CHARACTER_TYPE", "eChaser"},
                                    {"model_name", "\"models/chaser_" + n + ".fsh\""},
                                    {"MOTION_TYPE", "  fly_loop  "},
                                    {"SKELETON_NODE_INDEX", n},
                                    {"FADE_OUT_SECS", "1.25"}}};
            out += "# player " + n + "\n" + zvk_testing::write_cs_script({b}, "\r\n") + "a line that is no key line\n";
        }
        // The loop stops only after passing 4 MiB, so this cuts the text to the exact size,
        // possibly in the middle of the last block.
        out.resize(script_size);
        return out;
    }();
    return text;
}

// Call it after the timing loop, when the iteration count is final; size is the bytes read by one
// iteration. The MB/s counter divides the total by the elapsed time and counts a megabyte as 1e6
// bytes.
void report(benchmark::State& state, std::size_t size, const char* goal) {
    const double bytes = static_cast<double>(size) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(goal);
}

void BM_CsScriptParse(benchmark::State& state) {
    const auto bytes = zvk_testing::text_bytes(script());
    for (auto _ : state) {
        auto blocks = zvk_formats::cs_script::parse(bytes);
        if (blocks.empty()) state.SkipWithError("no blocks");
        benchmark::DoNotOptimize(blocks.data());
    }
    report(state, bytes.size(), "goal: >= 50 MB/s");
}
BENCHMARK(BM_CsScriptParse)->Unit(benchmark::kMillisecond);

// Heads whose bodies never close: a search for each body's end from each
// head would be quadratic.
void BM_CsScriptUnclosedHeads(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    std::string text;
    while (text.size() < size) text += "<actor NAME=\"x\">{ KEY = value\n";
    // Trims the text to exactly N bytes, the size the complexity fit is given. Each head line has
    // 30 bytes, so 1 MiB holds about 35,000 open heads.
    text.resize(size);
    const auto bytes = zvk_testing::text_bytes(text);
    for (auto _ : state) {
        auto blocks = zvk_formats::cs_script::parse(bytes);
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetComplexityN(state.range(0));
    report(state, size, "goal: O(N), MB/s alike at every size");
}
// Runs at 1, 2 and 4 MiB and fits the times to a straight line. Linear reading doubles its time at
// each step; quadratic reading would take four times as long and halve the MB/s.
BENCHMARK(BM_CsScriptUnclosedHeads)->RangeMultiplier(2)->Range(1 << 20, 4 << 20)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// One block of many distinct keys and a key line of a megabyte of blanks.
void BM_CsScriptManyKeysAndBlanks(benchmark::State& state) {
    std::string text = "<a NAME=\"x\">{\n";
    // All 200,000 keys differ, so a parser that compared each new key with all the earlier ones
    // would make about 20 billion comparisons.
    for (int i = 0; i < 200000; ++i) text += "K" + std::to_string(i) + " = v\n";
    // The blanks stand between the value and the line's end, where trimming that rescans them
    // would show. The block is closed after them.
    text += "K = a" + std::string(1 << 20, ' ') + "\n}";
    const auto bytes = zvk_testing::text_bytes(text);
    for (auto _ : state) {
        auto blocks = zvk_formats::cs_script::parse(bytes);
        benchmark::DoNotOptimize(blocks.data());
    }
    report(state, bytes.size(), "goal: >= 50 MB/s");
}
BENCHMARK(BM_CsScriptManyKeysAndBlanks)->Unit(benchmark::kMillisecond);

}  // namespace
