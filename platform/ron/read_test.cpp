/*
 * Exercises the typed readers on values parsed from short texts. A sample record reader covers
 * absent and unknown fields and error positions; later cases call the enum, tuple, option and
 * number readers directly. Results may point into the value tree, so a tree inspected afterwards
 * is kept in a local, while a temporary does where the result is an index, a number or an error
 * text.
 */
#include "ron/read.hpp"

#include <string>

#include <gtest/gtest.h>

#include "ron/parse.hpp"

namespace {

// A bad text is reported with EXPECT, since ASSERT needs a function returning void. The caller
// then carries on with a default value, which is `()` and opens as a record without fields.
ron::Value parsed(std::string_view text) {
    auto doc = ron::parse(text);
    EXPECT_TRUE(doc) << doc.error().text();
    return doc ? doc->value : ron::Value{};
}

struct Point {
    // Defaults other than zero let a test tell a field left alone from one that was cleared.
    std::uint32_t x = 7;
    float y = 0.5f;
    std::optional<std::string> label;
};

// The first failing field ends the read, in the order x, y, label whatever the order in the text.
// The record reader points at `v` but is gone on return, and `Point` owns its data, so a temporary
// argument is fine.
ron::Result<Point> read_point(const ron::Value& v) {
    Point p;
    auto rec = ron::Record::open(v, "Point");
    if (!rec) return tl::unexpected(rec.error());
    if (auto ok = rec->get("x", p.x); !ok) return tl::unexpected(ok.error());
    if (auto ok = rec->get("y", p.y); !ok) return tl::unexpected(ok.error());
    if (auto ok = rec->get("label", p.label); !ok) return tl::unexpected(ok.error());
    return p;
}

TEST(RonRead, RecordsFillWithDefaultsAndSkipUnknownFields) {
    // The last text gives `other` twice and still passes: duplicates count only for a field that
    // is asked for.
    for (const char* text : {"()", "Point()", "(other: [1, 2], other: 3)"}) {
        SCOPED_TRACE(text);
        auto p = read_point(parsed(text));
        ASSERT_TRUE(p) << p.error().text();
        EXPECT_EQ(p->x, 7u);
        EXPECT_EQ(p->y, 0.5f);
        EXPECT_FALSE(p->label);
    }
    auto p = read_point(parsed("Point(label: Some(\"here\"), y: 2, x: 3)"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->x, 3u);
    EXPECT_EQ(p->y, 2.0f);
    EXPECT_EQ(p->label, "here");
}

TEST(RonRead, ErrorsNameThePlace) {
    // Columns point at the offending value: in `(x: -1)` the minus sign is the fifth character. A
    // duplicate is reported at its second name and a bad `Some` content at the inner value.
    // 4294967296 is 2^32, one past the u32 range.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"Spot(x: 1)", "1:1: expected struct Point, found `Spot`"},
        {"[1]", "1:1: expected struct Point, found a list"},
        {"(x: 1,\n x: 2)", "2:2: duplicate field `x` in struct Point"},
        {"(x: -1)", "1:5: expected u32, found integer `-1`"},
        {"(x: 4294967296)", "1:5: expected u32, found integer `4294967296`"},
        {"(x: 1.0)", "1:5: expected u32, found floating point `1.0`"},
        {"(y: \"big\")", "1:5: expected f32, found string \"big\""},
        {"(label: \"no some\")", "1:9: expected an option, found string \"no some\""},
        {"(label: Some(1))", "1:14: expected a string, found integer `1`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto p = read_point(parsed(c.text));
        ASSERT_FALSE(p);
        EXPECT_EQ(p.error().text(), c.error);
    }
}

TEST(RonRead, RequiredFieldsAreNamed) {
    // Kept in a local because the record reader and the pointer from `require` refer to this tree.
    // The two leading spaces put the record at column 3, where the missing field is reported.
    const ron::Value v = parsed("  Pack(name: \"x\")");
    auto rec = ron::Record::open(v, "Pack");
    ASSERT_TRUE(rec);
    auto id = rec->require("id");
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error().text(), "1:3: missing field `id` in struct Pack");
    auto name = rec->require("name");
    ASSERT_TRUE(name);
    EXPECT_EQ((*name)->text, "x");
}

TEST(RonRead, UnitVariants) {
    auto mode = ron::as_variant(parsed("Borderless"), "WindowMode", {"Windowed", "Borderless", "Fullscreen"});
    ASSERT_TRUE(mode);
    EXPECT_EQ(*mode, 1u);
    auto unknown = ron::as_variant(parsed("\n  Maximized"), "WindowMode", {"Windowed", "Borderless", "Fullscreen"});
    ASSERT_FALSE(unknown);
    EXPECT_EQ(
        unknown.error().text(),
        "2:3: unknown variant `Maximized` of enum WindowMode, expected one of `Windowed`, `Borderless`, `Fullscreen`");
    auto wrong = ron::as_variant(parsed("\"Windowed\""), "WindowMode", {"Windowed"});
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().text(), "1:1: expected enum WindowMode, found string \"Windowed\"");
}

TEST(RonRead, VariantsWithValues) {
    const std::initializer_list<std::string_view> kinds = {"Group", "Scalar", "Image", "Colour"};
    // Shared by the calls below. An unwrapped payload points into it, so each payload is used
    // before a later call may overwrite it.
    ron::Value storage;
    const ron::Value scalar = parsed("Scalar(0.35)");
    auto s = ron::as_enum(scalar, "Value", kinds, false, storage);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->index, 1u);
    EXPECT_EQ(ron::as_f32(*s->payload).value(), 0.35f);

    const ron::Value image = parsed("Image(texture: \"a.png\")");
    auto wrapped = ron::as_enum(image, "Value", kinds, false, storage);
    ASSERT_FALSE(wrapped);
    EXPECT_EQ(wrapped.error().text(), "1:1: expected enum Value, found record `Image`");
    auto unwrapped = ron::as_enum(image, "Value", kinds, true, storage);
    ASSERT_TRUE(unwrapped);
    EXPECT_EQ(unwrapped->index, 2u);
    auto rec = ron::Record::open(*unwrapped->payload, "Image");
    ASSERT_TRUE(rec);
    std::string texture;
    ASSERT_TRUE(rec->get("texture", texture));
    EXPECT_EQ(texture, "a.png");

    // The inner parentheses make the record a single carried value, so this form reads without the
    // extension.
    const ron::Value wrapped_image = parsed("Image((texture: \"b.png\"))");
    auto plain = ron::as_enum(wrapped_image, "Value", kinds, false, storage);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->payload->fields.at(0).value.text, "b.png");

    const ron::Value colour = parsed("Colour(1.0, 0.5, 0.25, 1.0)");
    auto c = ron::as_enum(colour, "Value", kinds, true, storage);
    ASSERT_TRUE(c);
    EXPECT_TRUE(ron::as_tuple(*c->payload, 4, "a colour"));
    EXPECT_FALSE(ron::as_tuple(*c->payload, 3, "a colour"));

    const ron::Value bare = parsed("Group");
    auto g = ron::as_enum(bare, "Value", kinds, true, storage);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->index, 0u);
    EXPECT_EQ(g->payload, nullptr);

    auto unknown = ron::as_enum(parsed("Vector(1.0)"), "Value", kinds, true, storage);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().text(),
              "1:1: unknown variant `Vector` of enum Value, expected one of `Group`, `Scalar`, `Image`, `Colour`");
}

TEST(RonRead, FloatsReadExactly) {
    // 1.00000005960464477539062500001 lies just above the midpoint between
    // two f32 values; through double it would round down, then to even.
    auto v = parsed("1.00000005960464477539062500001");
    EXPECT_EQ(ron::as_f32(v).value(), 1.00000012f);
    EXPECT_EQ(ron::as_f32(parsed("-inf")).value(), -std::numeric_limits<float>::infinity());
    // Values built in code have no token to read, so the double is narrowed; 1e300 is beyond f32
    // and becomes infinity, not an error.
    EXPECT_EQ(ron::as_f32(ron::Value::of_f64(1e300)).value(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ron::as_f32(ron::Value::of_f64(-1e39)).value(), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(ron::as_f32(ron::Value::of_f64(0.1)).value(), 0.1f);
    EXPECT_EQ(ron::as_f64(parsed("-3")).value(), -3.0);
    // The magnitude 2^63 fits i64 only with the minus sign; 2147483648 below is 2^31, one past the
    // i32 range.
    EXPECT_EQ(ron::as_i64(parsed("-9223372036854775808")).value(), INT64_MIN);
    EXPECT_FALSE(ron::as_i32(parsed("2147483648")));
    EXPECT_EQ(ron::as_u8(parsed("0xff")).value(), 255);
    EXPECT_EQ(ron::as_char(parsed("'\\n'")).value(), U'\n');
    EXPECT_TRUE(ron::as_option(parsed("5"), true).value() != nullptr);
}

}  // namespace
