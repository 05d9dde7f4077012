// Opening the file system over a folder of 10,000 names (5,000 loose files
// and 50 archives of 100 members), and reading a member whose archive is
// already unpacked.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "testing/ccd_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"

namespace {

// Fills one temporary folder on first use and shares it between the benchmarks, so that the
// writing is done once and outside the timed loops. One benchmark opens the folder anew each
// round; the other opens it once and reads the same member again and again.
const zvk_testing::TempDir& data_folder() {
    static const zvk_testing::TempDir dir;
    static const bool filled = [] {
        for (int k = 0; k < 5000; ++k) {
            dir.write("Folder" + std::to_string(k % 100) + "/File" + std::to_string(k) + ".FSH", "loose");
        }
        for (int a = 0; a < 50; ++a) {
            std::vector<zvk_testing::CcdMember> members;
            for (int m = 0; m < 100; ++m) {
                members.push_back({"Sub\\Member" + std::to_string(m) + ".dat",
                                   std::vector<std::uint8_t>(256, static_cast<std::uint8_t>(m))});
            }
            dir.write("Archives/Pack" + std::to_string(a) + ".ccd", zvk_testing::write_ccd(members));
        }
        return true;
    }();
    (void)filled;
    return dir;
}

void BM_VfsOpen(benchmark::State& state) {
    const auto& dir = data_folder();
    for (auto _ : state) {
        auto vfs = zvk_assets::vfs::Vfs::open(dir.path());
        // 5,000 loose files plus 50 x 100 members; the archives themselves are not expected in the
        // index.
        if (!vfs || vfs->index().size() != 10000) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(vfs);
    }
}
BENCHMARK(BM_VfsOpen)->Unit(benchmark::kMillisecond);

void BM_VfsCachedMemberRead(benchmark::State& state) {
    auto vfs = zvk_assets::vfs::Vfs::open(data_folder().path());
    // This first read is made outside the loop, so that unpacking the archive is not timed.
    if (!vfs || !vfs->read("archives/pack7/sub/member42.dat")) {
        state.SkipWithError("setup failed");
        return;
    }
    for (auto _ : state) {
        // Same member as above, with capitals and backslashes, so the timing includes matching
        // such a spelling.
        auto bytes = vfs->read("Archives\\Pack7\\Sub\\Member42.dat");
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_VfsCachedMemberRead);

}  // namespace
