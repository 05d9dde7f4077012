#include "zvk_formats/qsp.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/qsp_writer.hpp"

namespace {

using zvk_formats::qsp::Qsp;
using zvk_testing::QspBuilder;
using zvk_testing::QspPoint;

QspPoint pt(float k) { return {{k, k + 1, k + 2}, {k + 3, k + 4, k + 5, k + 6}, 0xDEADBEEF}; }

std::string error_of(const std::vector<std::uint8_t>& bytes) {
    auto r = Qsp::parse(bytes);
    return r ? std::string("ok") : r.error().text();
}

TEST(Qsp, WrittenSplinesReadBack) {
    const std::vector<zvk_testing::QspSpline> in = {{"FlightPath", {pt(1), pt(10), pt(20)}}, {"", {}}, {"b", {pt(-5)}}};
    auto q = Qsp::parse(zvk_testing::write_qsp(in));
    ASSERT_TRUE(q) << q.error().text();
    ASSERT_EQ(q->splines.size(), 3u);
    EXPECT_EQ(q->splines[0].name, "FlightPath");
    ASSERT_EQ(q->splines[0].points.size(), 3u);
    EXPECT_EQ(q->splines[0].points[1].pos, (std::array<float, 3>{10, 11, 12}));
    EXPECT_EQ(q->splines[0].points[1].rot, (std::array<float, 4>{13, 14, 15, 16}));
    EXPECT_TRUE(q->splines[1].name.empty() && q->splines[1].points.empty());
    EXPECT_EQ(q->splines[2].points[0].pos[0], -5.0f);

    auto none = Qsp::parse(zvk_testing::write_qsp({}));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->splines.empty());
}

TEST(Qsp, HeaderErrorsInTheirOrder) {
    QspBuilder short_file(0, 0);
    std::vector<std::uint8_t> twelve = short_file.finish();
    twelve.resize(12);
    std::vector<std::uint8_t> hundred = QspBuilder(0, 0).finish(99);
    hundred.resize(100);
    QspBuilder wrong(0);
    wrong.out.bytes[0] = 'Q';
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    const Case cases[] = {
        {"empty", {}, "read of 4 bytes at 0x0 past end of data"},
        {"three bytes of magic", {'1', 'P', 'S'}, "read of 4 bytes at 0x0 past end of data"},
        {"magic", wrong.finish(), "not a .qsp file"},
        {"12 bytes", twelve, "read of 4 bytes at 0xc past end of data"},
        {"size one short", hundred, "header size 99 != file size 100"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.bytes), c.error) << c.what;
}

TEST(Qsp, NameChecks) {
    // Not ASCII.
    QspBuilder high(1);
    const std::uint32_t name_at = high.name("caf\xE9");
    high.set_offset(0, high.record(name_at, {}));
    EXPECT_EQ(error_of(high.finish()), "spline name at 0x14 is not ASCII");

    // No zero byte between the name and the end.
    QspBuilder open(1);
    open.set_offset(0, open.record(0x1c, {}));
    open.out.text("abc");
    EXPECT_EQ(error_of(open.finish()), "unterminated string at 0x1c");

    // A name offset past the end.
    QspBuilder far(1);
    far.set_offset(0, far.record(0x1000, {}));
    EXPECT_EQ(error_of(far.finish()), "read of 1 bytes at 0x1000 past end of data");
}

TEST(Qsp, ExtentMustBeTheFileLength) {
    // Name, gap, a record ending at 0x63, then one spare byte.
    QspBuilder spare(1);
    const std::uint32_t name_at = spare.name("flight");
    spare.spare(59 - spare.here());
    const std::vector<QspPoint> one = {pt(0)};
    spare.set_offset(0, spare.record(name_at, one));
    ASSERT_EQ(spare.here(), 0x63u);
    spare.spare(1);
    EXPECT_EQ(error_of(spare.finish()), "data not fully consumed: 0x63 of 0x64");

    // Names do not count toward the extent.
    QspBuilder name_last(1);
    const std::uint32_t rec = name_last.record(0, {});
    name_last.set_offset(0, rec);
    name_last.out.put32(rec, name_last.name("tail"));
    EXPECT_EQ(error_of(name_last.finish()), "data not fully consumed: 0x1c of 0x21");

    // A record of no points ending the file is whole; the name may lie in the
    // header (the unused word is a zero byte) or share the record's bytes.
    QspBuilder shared(2);
    const std::uint32_t r = shared.record(0, {});
    shared.out.put32(r, r + 5);  // inside the point count 0
    shared.set_offset(0, r);
    shared.set_offset(1, shared.record(12, {}));
    auto q = Qsp::parse(shared.finish());
    ASSERT_TRUE(q) << q.error().text();
    ASSERT_EQ(q->splines.size(), 2u);
    EXPECT_EQ(q->splines[0].name, "");
    EXPECT_TRUE(q->splines[1].points.empty());
}

TEST(Qsp, OneRecordReadTwiceIsValid) {
    QspBuilder q(2);
    const std::uint32_t name_at = q.name("loop");
    const std::vector<QspPoint> pts = {pt(1), pt(2)};
    const std::uint32_t rec = q.record(name_at, pts);
    q.set_offset(0, rec);
    q.set_offset(1, rec);
    auto r = Qsp::parse(q.finish());
    ASSERT_TRUE(r) << r.error().text();
    ASSERT_EQ(r->splines.size(), 2u);
    EXPECT_EQ(r->splines[0], r->splines[1]);
}

TEST(Qsp, ShortReadsNameTheFirstValueThatDoesNotFit) {
    // 0xFFFFFFFF points claimed in a 64-byte file: point 1's first value ends
    // the file, its second does not fit.
    QspBuilder huge(1);
    huge.set_offset(0, huge.record(12, {}, 0xFFFFFFFF));
    huge.spare(64 - huge.here());
    EXPECT_EQ(error_of(huge.finish()), "read of 4 bytes at 0x40 past end of data");

    // A count near 2^32 with a one-entry table: the second entry is the
    // record's first word (12), whose point count (the table entry, 20) runs
    // past the end.
    QspBuilder many(0xFFFFFFF0u, 1);
    many.set_offset(0, many.record(12, {}));
    EXPECT_EQ(error_of(many.finish()), "read of 4 bytes at 0x1c past end of data");

    // A record offset whose fields run past the end.
    QspBuilder past(1);
    past.set_offset(0, 0xFFFFFFFE);
    EXPECT_EQ(error_of(past.finish()), "read of 4 bytes at 0xfffffffe past end of data");
}

TEST(Qsp, OverlappingRecordsStopBeforeTheyExpand) {
    // 4 KiB: 100 offsets naming one record whose points fill the rest.
    QspBuilder points(100);
    const std::vector<QspPoint> pts(114, pt(0));
    const std::uint32_t rec = points.record(12, pts);
    for (std::size_t i = 0; i < 100; ++i) points.set_offset(i, rec);
    const auto small = points.finish();
    ASSERT_LE(small.size(), 4096u);
    EXPECT_EQ(error_of(small), "spline records overlap too far");

    // 1 MiB: 130,000 offsets naming one record with a 512 KiB name.
    QspBuilder names(130000);
    const std::uint32_t named = names.record(0, {});
    names.out.put32(named, names.name(std::string(512 * 1024, 'n')));
    for (std::size_t i = 0; i < 130000; ++i) names.set_offset(i, named);
    EXPECT_EQ(error_of(names.finish()), "spline records overlap too far");
}

}  // namespace
