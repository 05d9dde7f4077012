// Starting a front-end session over the synthetic front end grown to as
// many scripts as the script machine holds (240; the goal was set for 300)
// and 5,000 resources: goal at most 200 ms; of it, resource discovery (one
// index lookup per resource, no file read) at most 10 ms.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <fmt/format.h>

#include "testing/game_data/areas.hpp"
#include "testing/temp_dir.hpp"
#include "testing/vso_assembler.hpp"
#include "zvk_frontend/disc/packages.hpp"
#include "zvk_frontend/session/flow.hpp"

namespace {

// Times a session start and, separately, the resource discovery inside it. Scaled writes the
// synthetic front end once, then adds pictures and generated scripts until the script limit and
// the resource goal are met. The first benchmark starts a new session per iteration over one
// opened file system. The second starts a session once and repeats just the discovery, which calls
// back into that session's script machine.
constexpr std::size_t kScripts = zvk_vrell::vm::kMaxScripts, kResources = 5000, kPictures = 1000;

struct Scaled {
    zvk_testing::TempDir dir;
    std::vector<std::filesystem::path> exe;
    Scaled() {
        zvk_testing::game_data::Sink sink(dir.path());
        zvk_testing::game_data::write_frontend(sink);
        // A single character is enough content, because discovery looks a picture up by path and
        // doesn't read it.
        for (std::size_t p = 0; p < kPictures; ++p) sink.put_text(fmt::format("frontend/Extra/p{}.fsh", p), "x");
        std::size_t own = 0;
        // Counts the scripts already written by adding 1 for each regular file, so folders don't
        // use up places.
        for (const auto& e : std::filesystem::directory_iterator(dir.path() / "frontend/scripts")) own += e.is_regular_file();
        // Relies on own being below kScripts. The added 1 makes up for the division rounding down:
        // with 10 scripts present, 230 are added with 22 records each, 5,060 in all.
        const std::size_t extra = kScripts - own, per = kResources / extra + 1;
        // Runs on across scripts, so no two generated records share an id.
        std::uint32_t id = 1000;
        for (std::size_t s = 0; s < extra; ++s) {
            zvk_testing::vso::Assembler a;
            a.header_word(0x10000 + static_cast<std::uint32_t>(s));
            std::vector<zvk_testing::vso::ResourceRecord> records;
            // Picture names wrap after 1,000: ids 1000 and 2000 both name p0, so several resources
            // share one file.
            for (std::size_t k = 0; k < per; ++k, ++id)
                records.push_back({id, "FE_Extra", fmt::format("p{}", id % kPictures), 0, std::nullopt, {}});
            zvk_testing::vso::resource_data(a, records);
            sink.put(fmt::format("frontend/extra/s{:03}.vso", s), a.bytes());
        }
        // Checked once after all the writes. An incomplete folder would give figures for a smaller
        // session, so the process aborts.
        if (!sink.status()) std::abort();
        exe = {dir.path() / "ZVK.exe"};
    }
};

const Scaled& scaled() {
    static const Scaled s;
    return s;
}

void BM_SessionStart(benchmark::State& state) {
    auto fs = zvk_assets::vfs::Vfs::open(scaled().dir.path());
    if (!fs) std::abort();
    std::size_t resources = 0, scripts = 0;
    for (auto _ : state) {
        // The session is destroyed at the end of the iteration, so its teardown is part of the
        // measured time.
        auto s = zvk_frontend::session::start_flow(*fs, scaled().exe, std::nullopt);
        if (!s) {
            fmt::print(stderr, "{}\n", s.error());
            std::abort();
        }
        // The counters report what the last session really held, which lets a reader check the
        // sizes named in the label.
        resources = s->resources.found.size();
        scripts = s->scripts.size();
        benchmark::DoNotOptimize(s->manager.node);
    }
    state.counters["scripts"] = static_cast<double>(scripts);
    state.counters["resources"] = static_cast<double>(resources);
    state.SetLabel("goal: at most 200 ms per session start of 240 scripts and 5,000 resources");
}
BENCHMARK(BM_SessionStart)->Unit(benchmark::kMillisecond);

void BM_Discovery(benchmark::State& state) {
    auto fs = zvk_assets::vfs::Vfs::open(scaled().dir.path());
    if (!fs) std::abort();
    // Started outside the loop, since discovery needs its scripts, load sets and machine but must
    // be timed without the start.
    auto s = zvk_frontend::session::start_flow(*fs, scaled().exe, std::nullopt);
    if (!s) std::abort();
    const auto packages = zvk_frontend::disc::packages(s->load_sets);
    for (auto _ : state) {
        auto r = zvk_assets::frontend::Resources::build_in(
            *fs, s->scripts,
            [&](std::uint32_t script, std::uint32_t hash) -> std::optional<std::uint32_t> {
                // Runs the script function that discovery asks about. A failed call becomes an
                // empty answer, so one bad script doesn't stop the whole discovery. Machine and
                // host are the same in all iterations.
                auto v = s->vm.execute(s->host, script, hash, {});
                if (!v) return std::nullopt;
                return *v;
            },
            packages);
        benchmark::DoNotOptimize(r.paths.size());
    }
    state.SetLabel("goal: at most 10 ms per discovery of 5,000 resources");
}
BENCHMARK(BM_Discovery)->Unit(benchmark::kMillisecond);

}  // namespace
