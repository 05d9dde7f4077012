// Glyph keys hash as Python hashes the same bytes with its hash seed 0
// (SipHash-1-3 with an all-zero key).

#include "zvk_text/glyph_key.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/run_command.hpp"

namespace zvk_text {
namespace {

// Low byte first, in the order put_le writes: le_hex(145, 4) gives "91000000".
std::string le_hex(std::uint64_t v, int bytes) {
    std::string out;
    for (int k = 0; k < bytes; ++k) out += fmt::format("{:02x}", (v >> (8 * k)) & 0xff);
    return out;
}

TEST(GlyphKey, HashMatchesPythonsSipHash13) {
    if (!zvk_testing::have_program("python3")) GTEST_SKIP() << "no python3";
    const GlyphKey keys[] = {
        {},
        {7, 145, 36, 3, true, 0x0123456789abcdefu},
        {0xffffffffffffffffu, 0x80000001u, 0xfffe, 2, false, 0xfedcba9876543210u},
    };
    for (const GlyphKey& key : keys) {
        const std::string bytes = le_hex(key.face, 8) + le_hex(key.size, 4) + le_hex(key.glyph, 2) +
                                  le_hex(key.subpixel, 1) + le_hex(key.shadow, 1) + le_hex(key.style, 8);
        ASSERT_EQ(bytes.size(), 48u);
        // Seed 0 turns off Python's per-process hash randomisation. The remainder maps its signed
        // hash onto the unsigned range of hash64, so -5 becomes 2**64 - 5.
        const auto r = zvk_testing::run_command(
            "PYTHONHASHSEED=0 python3 -c 'import sys; print(hash(bytes.fromhex(sys.argv[1])) % 2**64)' " + bytes);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(std::to_string(key.hash64()) + "\n", r.output) << bytes;
    }
    // These two keys differ in the shadow flag alone, which must change the hash, or a glyph and
    // its shadow would share one texture name.
    EXPECT_NE(keys[1].hash64(), (GlyphKey{7, 145, 36, 3, false, 0x0123456789abcdefu}.hash64()));
}

}  // namespace
}  // namespace zvk_text
