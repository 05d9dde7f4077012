#include <string>

#include "fuzz/seeds/seeds.hpp"
#include "testing/mp4_fixture.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_core/files.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_mp4_avc() {
    std::vector<Seed> out;
    // By hand: one set of each kind, and units of 1- and 2-byte lengths.
    const std::vector<std::uint8_t> record = {1, 0x4d, 0x40, 0x1e, 0xfc, 0xe1, 0, 2, 0x67, 0x4d, 1, 0, 1, 0x68};
    out.push_back(seed("one_byte_lengths", join(record, std::vector<std::uint8_t>{2, 0x65, 0x88, 1, 0x41, 9})));
    std::vector<std::uint8_t> two = record;
    two[4] = 0xfd;
    out.push_back(seed("two_byte_lengths", join(two, std::vector<std::uint8_t>{0, 2, 0x65, 0x88, 0, 9, 0x41})));
    // A small movie without sound, so that its media data is nothing but
    // the track's packets, each unit after a 4-byte length.
    namespace mp4 = zvk_testing::mp4;
    if (!mp4::available()) return out;
    zvk_testing::TempDir dir;
    const auto path = dir.path() / "seed.mp4";
    if (mp4::make(path, {.width = 64, .height = 36, .fps = 8, .seconds = 0.5, .sound = false})) return out;
    const auto file = zvk_core::read_file(path);
    if (!file) return out;
    const auto avcc = mp4::find_box(*file, "avcC");
    const auto mdat = mp4::find_box(*file, "mdat");
    if (!avcc || !mdat) return out;
    const std::span<const std::uint8_t> bytes(*file);
    out.push_back(seed("fixture", join(bytes.subspan(avcc->offset, avcc->size), bytes.subspan(mdat->offset, mdat->size))));
    return out;
}

}  // namespace zvk_fuzz
