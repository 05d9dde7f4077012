/*
 * Builds a real archive from a small pack on disk and reads the file back as the one seed, so the
 * seed follows the format that build writes.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "fuzz/seeds/seeds.hpp"
#include "testing/pack_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_packs/archive.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_pack_archive() {
    // Must outlive the read below, since both the pack folder and the archive lie under its path.
    zvk_testing::TempDir dir;
    const auto pack = zvk_testing::write_pack(dir.path() / "demo", {.id = "demo.pack"});
    zvk_testing::write_file(pack, "textures/textures.txt", "wood.png = stadium/wood.fsh\n");
    zvk_testing::write_file(pack, "textures/wood.png", std::string(200, 'p'));
    zvk_testing::write_file(pack, "a/b/notes.txt", "inside");
    auto built = zvk_packs::archive::build(pack, dir.path() / "demo.zvkpack");
    // Without an archive there is no seed to give, so the error is printed and the run ends.
    if (!built) {
        std::fprintf(stderr, "pack archive seed: %s\n", built.error().text().c_str());
        std::abort();
    }
    std::ifstream in(built->archive, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<Seed> out;
    out.push_back(Seed{"demo", std::move(bytes)});
    return out;
}

}  // namespace zvk_fuzz
