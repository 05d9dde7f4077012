/*
 * Pins down which texts the parser accepts, the tree it builds from them, and the exact wording
 * and place of its errors. Value cases are printed through the compact writer, so one expected
 * line stands for a whole tree and depends on the writer as much as on the parser. What that line
 * cannot show, such as positions, extension flags and the kept spelling of floats, is read from
 * the tree directly. The last test sends truncated and altered text through parse, write, parse
 * and write again.
 */
#include "ron/parse.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "ron/write.hpp"

namespace {

// Parses and prints compactly, so a case states the whole tree in one line.
std::string compact(std::string_view text) {
    auto doc = ron::parse(text);
    // Failures on either side come back as prefixed text, so a broken case shows its error message
    // in the comparison instead of reading a missing value.
    if (!doc) return "error " + doc.error().text();
    auto out = ron::write_compact(doc->value);
    return out ? *out : "write error " + out.error().text();
}

// The expected side is the normal form: spaces, comments and trailing commas go, integers come out
// in decimal (`0x1f` as 31) and exponents are written out (`1.5e3` as 1500.0). The integer `-0`
// loses its sign while the float `-0.0` keeps it. Floats too large or too small for a double are
// not errors but become `inf` and `0.0`.
TEST(RonParse, ValueForms) {
    // One row splits its literal after `\xa7`, because a C++ hex escape takes every hex digit that
    // follows and would swallow the `a` of `ais`.
    struct Case {
        const char* text;
        const char* compact;
    } cases[] = {
        {"Settings(display: Display(width: 1280,),)", "Settings(display:Display(width:1280))"},
        {"(a: 1, b: \"x\")", "(a:1,b:\"x\")"},
        {"()", "()"},
        {"Settings()", "Settings()"},
        {"(1, -2, +3)", "(1,-2,3)"},
        {"Colour(1.0, 0.5, 0.25, 1.0)", "Colour(1.0,0.5,0.25,1.0)"},
        {"[1, 2, 3,]", "[1,2,3]"},
        {"[]", "[]"},
        {"{\"a\": 1, 2: [true, false],}", "{\"a\":1,2:[true,false]}"},
        {"{}", "{}"},
        {"Some(Some(None))", "Some(Some(None))"},
        {"Some ( 5 , )", "Some(5)"},
        {"Windowed", "Windowed"},
        {"[Windowed, Scalar(0.35), Image(texture: \"a.png\")]", "[Windowed,Scalar(0.35),Image(texture:\"a.png\")]"},
        {"'a'", "'a'"},
        {"'\\''", "'\\''"},
        {"'\\u{e9}'", "'\xc3\xa9'"},
        {"\"tab\\there \\\"q\\\" \\\\ \\/ \\x41 \\u00e9 \\u{1F600}\"",
         "\"tab\\there \\\"q\\\" \\\\ / A \xc3\xa9 \xf0\x9f\x98\x80\""},
        {"\"Fran\\xe7ais \\x7f\\x80\\xFF\"", "\"Fran\xc3\xa7" "ais \\u{7f}\\u{80}\xc3\xbf\""},
        {"'\\xe9'", "'\xc3\xa9'"},
        {"r\"raw \\n\"", "\"raw \\\\n\""},
        {"r#\"has \"quotes\"\"#", "\"has \\\"quotes\\\"\""},
        {"\"two\nlines\"", "\"two\\nlines\""},
        {"0x1f", "31"},
        {"0o17", "15"},
        {"0b1010_1010", "170"},
        {"1_000_000", "1000000"},
        {"18446744073709551615", "18446744073709551615"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"-0", "0"},
        {"1.5e3", "1500.0"},
        {"1e-5", "0.00001"},
        {".5", "0.5"},
        {"2.", "2.0"},
        {"-0.0", "-0.0"},
        {"inf", "inf"},
        {"-inf", "-inf"},
        {"NaN", "NaN"},
        {"1e400", "inf"},
        {"1e-400", "0.0"},
        {"r#true", "r#true"},
        {"(r#type: 1)", "(type:1)"},
        {"// a comment\n(a: /* inline /* nested */ */ 1) // trailing", "(a:1)"},
        {"Name (x: 1)", "Name(x:1)"},
        {"(A, B)", "(A,B)"},
        {"#![enable(unwrap_variant_newtypes)]\n(x: 1)", "(x:1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(compact(c.text), c.compact);
    }
}

// Lines and columns count from 1, and the extension lines count too. The opening parenthesis
// follows two extension lines, a blank line and two spaces, hence 4:3. Flags from separate
// `#![enable(...)]` lines add up.
TEST(RonParse, ExtensionsAndPositions) {
    auto doc = ron::parse(
        "#![enable(implicit_some, unwrap_variant_newtypes)]\n#![enable(unwrap_newtypes)]\n\n  (\n  a: [1,\n   x],\n)");
    ASSERT_TRUE(doc) << doc.error().text();
    EXPECT_TRUE(doc->extensions.implicit_some);
    EXPECT_TRUE(doc->extensions.unwrap_variant_newtypes);
    EXPECT_TRUE(doc->extensions.unwrap_newtypes);
    const ron::Value& v = doc->value;
    EXPECT_EQ(v.pos.line, 4u);
    EXPECT_EQ(v.pos.column, 3u);
    // Must stop the test on a mismatch, since the next lines index into `fields`.
    ASSERT_EQ(v.fields.size(), 1u);
    EXPECT_EQ(v.fields[0].pos.line, 5u);
    EXPECT_EQ(v.fields[0].value.items[1].pos.line, 6u);
    EXPECT_EQ(v.fields[0].value.items[1].pos.column, 4u);

    auto plain = ron::parse("1");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->extensions.unwrap_variant_newtypes);
}

// A float keeps its source token next to its double, with the `_` separators removed: `1_0.5e-1`
// is kept as `10.5e-1`. `as_f32` reads that token again, so losing it would change how f32 values
// are rounded.
TEST(RonParse, FloatTokensAreKept) {
    auto doc = ron::parse("[0.1, 1_0.5e-1]");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->value.items[0].text, "0.1");
    EXPECT_EQ(doc->value.items[0].number, 0.1);
    EXPECT_EQ(doc->value.items[1].text, "10.5e-1");
    EXPECT_EQ(doc->value.items[1].number, 1.05);
}

// Something left open is reported where it began, as with `"open` at 1:1, while a missing
// separator is reported where the text ends. Columns count characters, not bytes: in the row with
// `\xff`, the two-byte `\xc3\xa9` before it takes one column, so the bad byte is at 8 and not 9.
TEST(RonParse, ErrorsNameLineAndColumn) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "1:1: unexpected end of text, expected a value"},
        {"  // only a comment\n", "2:1: unexpected end of text, expected a value"},
        {"(a: 1", "1:6: unexpected end of text, expected `,` or `)`"},
        {"(a: 1 b: 2)", "1:7: expected `,` or `)`, found 'b'"},
        {"[1, 2", "1:6: unexpected end of text, expected `,` or `]`"},
        {"{1 2}", "1:4: expected `:`, found '2'"},
        {"(a: 1)\n)", "2:1: trailing characters after the value"},
        {"\"open", "1:1: unterminated string"},
        {"(x: \"bad \\q\")", "1:10: invalid escape: 'q' after a backslash"},
        {"\"\\u{d800}\"", "1:2: invalid escape: d800 is not a character"},
        {"\"\\xg0\"", "1:2: invalid escape: `\\x` takes two hex digits"},
        {"\"\\x7\"", "1:2: invalid escape: `\\x` takes two hex digits"},
        {"'ab'", "1:1: expected one character between single quotes"},
        {"''", "1:1: expected one character between single quotes"},
        {"/* never closed", "1:1: unclosed block comment"},
        {"18446744073709551616", "1:1: integer out of range"},
        {"-9223372036854775809", "1:1: integer out of range"},
        {"12u8", "1:3: unexpected 'u' after a number"},
        {"1e", "1:3: unexpected end of text, expected a digit in the exponent"},
        {"Some", "1:5: unexpected end of text, expected `(` after `Some`"},
        {"#![enable(everything)]\n()", "1:11: unknown extension `everything`"},
        {"@", "1:1: expected a value, found '@'"},
        {"(\xc3\xa9: 1, \xff)", "1:8: the text is not valid UTF-8"},
        {"[\n  1,\n  \xc3\xa9]", "3:3: expected a value, found '\xc3\xa9'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto doc = ron::parse(c.text);
        ASSERT_FALSE(doc);
        EXPECT_EQ(doc.error().text(), c.error);
    }
}

// The innermost `1` adds no level, so 128 openers still parse and the 129th is the one refused.
TEST(RonParse, NestingIsLimitedTo128Levels) {
    auto nested = [](int depth, const char* open, const char* close) {
        std::string text;
        for (int k = 0; k < depth; ++k)
            text += open;
        text += "1";
        for (int k = 0; k < depth; ++k)
            text += close;
        return text;
    };
    // The element type is deduced from the first entry alone, so that one has to spell out
    // `std::pair`.
    for (auto [open, close] : {std::pair{"[", "]"}, {"(", ")"}, {"Some(", ")"}, {"(a: ", ")"}, {"{1: ", "}"}}) {
        SCOPED_TRACE(open);
        EXPECT_TRUE(ron::parse(nested(128, open, close)));
        auto deep = ron::parse(nested(129, open, close));
        ASSERT_FALSE(deep);
        EXPECT_EQ(deep.error().pos.line, 1u);
        // The error points at the start of the 129th opener. For `Some(`, five characters long,
        // that is 128 * 5 + 1 = 641.
        EXPECT_EQ(deep.error().pos.column, 128 * std::string(open).size() + 1);
        EXPECT_NE(deep.error().message.find("nesting deeper than 128 levels"), std::string::npos);
    }
    // Far beyond the limit still ends in an error, not a stack overflow.
    EXPECT_FALSE(ron::parse(std::string(100000, '[')));
}

}  // namespace

namespace {

// Every prefix and many one-byte changes of a text that uses every form:
// each either reads, and then writes and reads back the same, or fails
// with a place inside the text. (Run under the sanitizers, this also
// catches reads past the end.)
TEST(RonParse, DamagedTextFailsCleanly) {
    const std::string text =
        "#![enable(implicit_some)]\n"
        "Doc(/* c */ a: [1, -2, 0x1f, 1_0, 1.5e-3, .5, inf, -NaN], b: {\"k\\n\\u{e9}\": 'c', '\\'': r#\"r\"#},\n"
        "  c: Some((1, Name(x: None), Unit)), // end\n"
        "  r#d: \"\xc3\xa9\",\n"
        ")\n";
    // A failed ASSERT in here returns from the lambda only, so the loops below go on to the next
    // input.
    auto check = [](const std::string& t) {
        auto doc = ron::parse(t);
        if (!doc) {
            EXPECT_GE(doc.error().pos.line, 1u);
            EXPECT_LE(doc.error().pos.line, 6u);
            return;
        }
        auto once = ron::write_compact(doc->value);
        ASSERT_TRUE(once);
        auto back = ron::parse(*once);
        ASSERT_TRUE(back) << *once;
        // Comparing printed text also works for the NaN in the list, which as a number never
        // equals itself.
        EXPECT_EQ(ron::write_compact(back->value).value(), *once);
    };
    // Runs from the empty text up to and including the whole one, and also cuts between the two
    // bytes of `\xc3\xa9`.
    for (std::size_t n = 0; n <= text.size(); ++n)
        check(text.substr(0, n));
    // The NUL stays inside the text, because a `std::string` passes its length along and does not
    // end at the first zero byte.
    const char replacements[] = {'"', '\\', '(', ')', '[', ',', ':', '/', '*', '\0', '\xff', '\'', 'e', '#'};
    for (std::size_t i = 0; i < text.size(); ++i) {
        for (char r : replacements) {
            std::string t = text;
            t[i] = r;
            check(t);
        }
    }
}

}  // namespace
