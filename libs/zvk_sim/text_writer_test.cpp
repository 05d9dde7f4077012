#include "zvk_sim/text_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace zvk_sim::text;

std::string f64(double v) {
    std::string out;
    Writer w(&out);
    w.f64(v);
    return out;
}
std::string f32(float v) {
    std::string out;
    Writer w(&out);
    w.f32(v);
    return out;
}

TEST(TextWriter, FloatForms) {
    struct Case {
        double v;
        const char* text;
    };
    const Case cases[] = {
        {1e16, "1e16"}, {9999999999999998.0, "9999999999999998.0"}, {0.0001, "0.0001"}, {0.00009, "9e-5"},
        {0.0, "0.0"}, {-0.0, "-0.0"}, {1.0, "1.0"}, {0.5, "0.5"}, {91.5, "91.5"}, {-17.25, "-17.25"},
        {1234567.125, "1234567.125"}, {1.5e-7, "1.5e-7"}, {-2.25e20, "-2.25e20"}, {0.1 + 0.2, "0.30000000000000004"},
        {1e-5, "1e-5"}, {1.5e16, "1.5e16"}, {9.99e15, "9990000000000000.0"}, {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e308"}, {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"}, {std::nan(""), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(f64(c.v), c.text);
    EXPECT_EQ(f32(16777217.0f), "16777216.0");
    EXPECT_EQ(f32(3.4028235e38f), "3.4028235e38");
    EXPECT_EQ(f32(0.1f), "0.1");
    EXPECT_EQ(f32(0.5f), "0.5");
    EXPECT_EQ(f32(-0.0f), "-0.0");
    EXPECT_EQ(f32(1e-4f), "0.0001");
    EXPECT_EQ(f32(9e-5f), "9e-5");
    EXPECT_EQ(f32(1e16f), "1e16");
}

TEST(TextWriter, FnvPublishedVectors) {
    EXPECT_EQ(fnv1a(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a("foobar"), 0x85944171f73967e8ull);
    // Streaming in pieces is the same as hashing the whole.
    EXPECT_EQ(fnv1a("bar", fnv1a("foo")), fnv1a("foobar"));
}

TEST(TextWriter, StructureForms) {
    std::string out;
    Writer w(&out);
    w.begin("Empty");
    w.end();
    w.raw(" ");
    w.begin("Rec");
    w.field("a");
    w.u(1);
    w.field("b");
    w.list_begin();
    w.list_end();
    w.field("c");
    w.tuple_begin();
    w.item();
    w.some_begin();
    w.i(-2);
    w.some_end();
    w.item();
    w.none();
    w.item();
    w.list_begin();
    w.item();
    w.f64(4.0);
    w.item();
    w.f64(1.5);
    w.list_end();
    w.tuple_end();
    w.field("d");
    w.str("a\"b\\c\n");
    w.end();
    EXPECT_EQ(out, "Empty Rec { a: 1, b: [], c: (Some(-2), None, [4.0, 1.5]), d: \"a\\\"b\\\\c\\n\" }");
    EXPECT_EQ(w.hash(), fnv1a(out));
}

}  // namespace
