/*
 * Checks the conversion from a spline file to a flight spline. The first test has a Python script
 * pack a small file, parses it and compares both the parsed and the converted values with the
 * words table; it skips when the script fails. The second builds its input in memory. Bits are
 * compared because NaN never equals itself and -0 equals 0.
 */
#include <bit>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/qsp_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_formats/qsp.hpp"
#include "zvk_sim/spline.hpp"

namespace {

using zvk_sim::spline::Spline;

// Each point's eight words as Python's struct module packs them: position,
// an unused word, orientation. Bit patterns include a NaN payload, -0, a
// subnormal and infinity, which must survive untouched.
const std::uint32_t words[2][8] = {
    {0x3F800000, 0xC0000000, 0x7FC01234, 0x12345678, 0x80000000, 0x00000001, 0x7F800000, 0x3EAAAAAB},
    {0x42C30000, 0x00000000, 0xBF000000, 0xFFFFFFFF, 0x3F3504F3, 0x00000000, 0xBF3504F3, 0x3F800000},
};

// At run time, so that a NaN's payload goes through the same conversion as
// in the reader.
double widen(std::uint32_t bits) {
    // The volatile read keeps the compiler from folding the conversion at compile time.
    volatile float f = std::bit_cast<float>(bits);
    return f;
}

std::vector<std::uint8_t> python_file(const zvk_testing::TempDir& dir) {
    // The words go into the script as decimal integers, so Python packs the exact bits and never
    // handles them as floats.
    std::string script = "import struct\nname = b'Whisket path'\npts = [";
    for (const auto& p : words) {
        script += "[";
        for (std::uint32_t w : p) script += std::to_string(w) + ",";
        script += "],";
    }
    // The name lies between the table and the record, which ends the file.
    script +=
        "]\nrec = 20 + len(name) + 1\nbody = struct.pack('<II', 20, len(pts))\n"
        "for p in pts: body += struct.pack('<8I', *p)\n"
        "data = struct.pack('<4sIII', b'1PSQ', 0, 1, 0) + struct.pack('<I', rec) + name + b'\\0' + body\n"
        "data = data[:4] + struct.pack('<I', len(data)) + data[8:]\n";
    // The file comes to 105 bytes: 20 of header and table, 13 of name with its zero byte, and 72
    // of record (8 + 2 * 32). That total replaces the zero packed as the second word, and the
    // record starts at 33.
    const auto out = dir.path() / "path.qsp";
    // The path has to reach the script as a quoted Python string literal.
    script += "open(" + zvk_core::debug_str(out.string()) + ", 'wb').write(data)\n";
    dir.write("make.py", script);
    // A failed run gives an empty vector, which the test takes as its sign to skip.
    if (std::system(("python3 " + (dir.path() / "make.py").string()).c_str()) != 0) return {};
    std::ifstream in(out, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SplineFromQsp, FileBuiltByPythonStructReadsBitForBit) {
    zvk_testing::TempDir dir;
    const std::vector<std::uint8_t> bytes = python_file(dir);
    if (bytes.empty()) GTEST_SKIP() << "python3 did not run";
    auto qsp = zvk_formats::qsp::Qsp::parse(bytes);
    ASSERT_TRUE(qsp) << qsp.error().text();
    ASSERT_EQ(qsp->splines.size(), 1u);
    const auto& file = qsp->splines[0];
    EXPECT_EQ(file.name, "Whisket path");
    ASSERT_EQ(file.points.size(), 2u);

    const Spline s = Spline::from_qsp(file, 0.015);
    EXPECT_EQ(s.scale, 0.015);
    EXPECT_TRUE(s.looped);
    ASSERT_EQ(s.points.size(), 2u);
    for (std::size_t j = 0; j < 2; ++j) {
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(file.points[j].pos[k]), words[j][k]);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(s.points[j].pos[k]),
                      std::bit_cast<std::uint64_t>(widen(words[j][k])));
        }
        // Orientation starts at word 4; word 3 is the unused one and is not compared.
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(file.points[j].rot[k]), words[j][4 + k]);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(s.points[j].rot[k]),
                      std::bit_cast<std::uint64_t>(widen(words[j][4 + k])));
        }
    }
}

TEST(SplineFromQsp, EmptySplineAndOrder) {
    const Spline empty = Spline::from_qsp({"none", {}}, 2.0);
    EXPECT_TRUE(empty.points.empty());
    EXPECT_TRUE(empty.looped);
    EXPECT_EQ(empty.scale, 2.0);

    // The values all differ, so a mix-up of points, or of position and orientation, would show in
    // the second point.
    const zvk_formats::qsp::Spline file{"s", {{{1, 2, 3}, {4, 5, 6, 7}}, {{8, 9, 10}, {11, 12, 13, 14}}}};
    const Spline s = Spline::from_qsp(file, 1.0);
    EXPECT_EQ(s.points[1].pos, (std::array<double, 3>{8, 9, 10}));
    EXPECT_EQ(s.points[1].rot, (std::array<double, 4>{11, 12, 13, 14}));
}

}  // namespace
