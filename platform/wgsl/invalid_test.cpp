// Invalid programs: each gives its error at the right place with a message
// that names the rule. A "$" in a source marks where the error must point
// and is removed before the text is checked.
#include "wgsl/wgsl.hpp"

#include <gtest/gtest.h>

namespace {

// Feeds faulty WGSL to the loader and checks where each error points and what it says. The rows of
// a table drive one parameterised test: the marker is stripped from the source to get both clean
// text and the expected place, the text is loaded, and the error is compared with the row.
// Separate tests cover what a row cannot express, such as errors that appear only when an entry
// point is compiled, text placed after an interface, UTF-16 positions and the different kinds of
// line break.
struct Bad {
    // Becomes part of the test's name once spaces and punctuation are turned into underscores, so
    // it must stay unique after that change: "a b" and "a-b" would collide.
    const char* name;
    // Holds one "$", placed directly before the character the error must point at. Since the
    // marker is cut out wherever it stands, a source cannot contain a "$" of its own.
    const char* source;
    const char* message;  // a part of the message
};

// A load yields a single error, so a row should break one rule only, or another fault may be
// reported in its place. For a binary operator that fails, the marker stands at the operator and
// not at the left operand. The limits are chosen to be just crossed or clearly passed: 3e38 * 2 is
// 6e38, above the largest f32 of about 3.4e38; -0x40000001 << 1 is two below the smallest i32; and
// (1 << 62) >> 20 is 2^42, or 4398046511104, which is a valid abstract integer but too wide for
// i32.
const Bad kBad[] = {
    // Names
    {"undeclared name", "fn f() -> f32 { return $x; }", "unknown name `x`"},
    {"undeclared type", "fn f(a: $flaot) {}", "unknown type `flaot`"},
    {"undeclared function", "fn f() { let a = $foo(1.0); }", "unknown function `foo`"},
    {"calling a variable", "fn f() { let a = 1; let b = $a(2); }", "`a` is a variable, not a function"},
    {"global redeclared", "var<private> a: f32;\nvar<private> $a: i32;", "redefinition of `a`"},
    {"local redeclared", "fn f() { let a = 1;\n  let $a = 2; }", "redeclaration of `a`"},
    {"parameter repeated", "fn f(a: f32, $a: f32) {}", "duplicate parameter `a`"},
    {"struct member repeated", "struct S {\n  a: f32,\n  $a: u32,\n}", "duplicate member `a`"},
    {"missing member", "struct S { a: f32 }\nfn f(s: S) -> f32 { return s.$b; }", "struct `S` has no member `b`"},
    {"bad swizzle letter", "fn f(v: vec3f) -> f32 { return v.$q; }", "invalid swizzle `q`"},
    {"swizzle past the end", "fn f(v: vec3f) -> f32 { return v.$w; }", "reaches past the end of `vec3<f32>`"},
    {"mixed swizzle sets", "fn f(v: vec4f) -> vec2f { return v.$xg; }", "invalid swizzle `xg`"},
    // Types
    {"mixed scalar types", "fn f() { let a = 1.0 $+ 2i; }", "`+` cannot combine `AbstractFloat` and `i32`"},
    {"annotation mismatch", "fn f() { let a: u32 = $1.5; }", "expected `u32`, found `AbstractFloat`"},
    {"return type mismatch", "fn f() -> f32 {\n  return $1i;\n}", "returned value: expected `f32`, found `i32`"},
    {"value from void function", "fn f() -> f32 { return 1.0; }\nfn g() { }\nfn h() { let a = $g(); }", "returns no value"},
    {"not of a struct", "struct S { a: bool }\nfn f(s: S) -> S { return $!s; }", "`!` needs `bool`, found `S`"},
    {"if needs bool", "fn f() { if $1 { } }", "`if` condition must be `bool`"},
    {"vector condition", "fn f(v: vec2f) { if v $> vec2f(0.0) { } }", "found `vec2<bool>`"},
    {"index of a scalar", "fn f(a: f32) -> f32 { return a$[0]; }", "`f32` cannot be indexed"},
    {"constant index out of range", "fn f() { var a: array<f32, 4>; let b = a[$4]; }", "index 4 is out of bounds"},
    {"i32 literal too large", "fn f() { let a = $3000000000i; }", "does not fit in `i32`"},
    {"abstract value too large for u32", "fn f() { let a: u32 = $5000000000; }", "does not fit in `u32`"},
    {"constant division by zero", "const A = 1 $/ 0;", "division by zero"},
    // Constant expressions that overflow their type
    {"f32 product", "const b: f32 = 3e38 $* 2.0f;", "`*` overflows `f32` in a constant expression"},
    {"f32 sum in a function", "fn f() -> f32 { return 3e38f $+ 3e38f; }", "`+` overflows `f32`"},
    {"f32 difference in a let", "fn f() { let y = -3e38f $- 3e38f; }", "`-` overflows `f32`"},
    {"f32 division by zero", "fn f() { let y = 1.0f $/ 0.0f; }", "division by zero in a constant expression"},
    {"f32 remainder by zero", "fn f() { let y = 1.0f $% 0.0f; }", "division by zero in a constant expression"},
    {"f32 overflow through a constant", "const big = 2e38f;\nfn f() -> f32 { return big $* 2; }", "`*` overflows `f32`"},
    {"f32 overflow converted", "fn f() -> f32 { return f32(2e38f $* 2e38f); }", "`*` overflows `f32`"},
    {"abstract float product", "const x = 1e308 $* 10.0;", "`*` overflows `AbstractFloat`"},
    {"abstract int sum", "const x = 9223372036854775807 $+ 1;", "`+` overflows `AbstractInt`"},
    {"abstract int difference", "const x = (-9223372036854775807 - 1) $- 1;", "`-` overflows `AbstractInt`"},
    {"abstract int product", "const x = 4294967296 $* 4294967296;", "`*` overflows `AbstractInt`"},
    {"abstract int quotient", "const x = (-9223372036854775807 - 1) $/ -1;", "`/` overflows `AbstractInt`"},
    {"abstract int negation", "const m = -9223372036854775807 - 1;\nconst x = $-m;", "`-` overflows `AbstractInt`"},
    {"abstract int shift into the sign", "const x = 1 $<< 63;", "`<<` overflows `AbstractInt`"},
    {"abstract int shift losing bits", "const x = 3 $<< 62;", "`<<` overflows `AbstractInt`"},
    {"abstract int shift past 64", "const x = 1 $<< 64;", "`<<` overflows `AbstractInt`"},
    {"abstract shift by a negative amount", "const x = 1 << $-1;", "value -1 does not fit in `u32`"},
    {"abstract shift by an i32", "const x = 1 $<< 2i;", "`<<` cannot combine"},
    {"abstract int too wide for i32", "fn f() -> i32 { return (1 << 62) $>> 20; }", "value 4398046511104 does not fit in `i32`"},
    {"abstract vector part too wide", "fn f() -> vec2i { return vec2(1, 1 $<< 40); }", "value 1099511627776 does not fit in `i32`"},
    {"i32 shift into the sign", "fn f() -> i32 { return 1i $<< 31u; }", "`<<` overflows `i32`"},
    {"i32 shift losing bits", "const x = -0x40000001i $<< 1u;", "`<<` overflows `i32`"},
    {"u32 shift losing a bit", "const x = 0x80000000u $<< 1u;", "`<<` overflows `u32`"},
    {"i32 quotient", "const x = (-2147483647i - 1i) $/ -1i;", "`/` overflows `i32`"},
    {"i32 remainder", "fn f() -> i32 { return (-2147483647i - 1i) $% -1i; }", "`%` overflows `i32`"},
    {"u32 division by zero", "const x = 1u $/ 0u;", "integer division by zero"},
    {"vector size mismatch", "fn f() { let a = vec2f(1.0) $* vec3f(1.0); }", "cannot combine"},
    {"matrix times wrong vector", "fn f(m: mat4x4f, v: vec3f) -> vec4f { return m $* v; }", "cannot combine"},
    {"too few vector components", "fn f() -> vec3f { return $vec3f(1.0, 2.0); }", "needs 3 components, found 2"},
    {"struct constructor arguments", "struct S { a: f32, b: f32 }\nfn f() -> S { return $S(1.0); }", "has 2 members, found 1 arguments"},
    {"runtime array not last", "struct S {\n  $a: array<f32>,\n  b: u32,\n}", "must be the last member"},
    {"atomics unsupported", "var<workgroup> x: $atomic<u32>;", "atomic types are not supported"},
    {"f16 unsupported", "$enable f16;", "extension `f16` is not supported"},
    {"zero-sized array", "var<private> a: array<f32, $0>;", "array count must be greater than 0"},
    // Calls
    {"user function argument count", "fn g(a: f32) -> f32 { return a; }\nfn f() { let b = $g(1.0, 2.0); }", "function `g` expects 1 argument, found 2"},
    {"built-in argument count", "fn f() { let a = $clamp(1.0, 2.0); }", "`clamp` expects 3 arguments, found 2"},
    {"built-in argument type", "fn f() { let a = sin($1u); }", "`sin` expects f32 or a vector of f32, found `u32`"},
    {"user argument type", "fn g(a: f32) {}\nfn f() { g($1u); }", "argument 1 of `g`: expected `f32`, found `u32`"},
    {"select condition", "fn f() -> f32 { return select(1.0, 2.0, $1); }", "`select` condition must be `bool`"},
    {"texture argument", "@group(0) @binding(0) var s: sampler;\n@fragment fn f() -> @location(0) vec4f { return textureSample($s, s, vec2f()); }", "expects a texture"},
    {"recursion", "fn a() { b(); }\nfn b() { $a(); }", "recursion is not allowed"},
    // Statements
    {"assign to let", "fn f() { let a = 1;\n  $a = 2; }", "cannot assign to `a`: it is a `let`"},
    {"assign to uniform", "@group(0) @binding(0) var<uniform> u: vec4f;\nfn f() { $u.x = 1.0; }", "read-only"},
    {"assign to read-only storage", "@group(0) @binding(0) var<storage> s: array<f32>;\nfn f() { $s[0] = 1.0; }", "read-only"},
    {"missing return", "$fn f() -> f32 { if true { return 1.0; } }", "must end with a `return`"},
    {"break outside loop", "fn f() { $break; }", "`break` outside of a loop"},
    {"continue outside loop", "fn f() { $continue; }", "`continue` outside of a loop"},
    {"switch without default", "fn f(x: i32) { $switch x { case 1: { } } }", "needs a `default`"},
    // Attributes and resources
    {"unknown attribute", "$@colour(0) var<private> x: f32;", "unknown attribute `@colour`"},
    {"attribute in the wrong place", "@fragment fn f($@group(0) x: f32) -> @location(0) vec4f { return vec4f(x); }", "`@group` is not allowed on a parameter"},
    {"attribute repeated", "@vertex $@vertex fn f() -> @builtin(position) vec4f { return vec4f(); }", "duplicate attribute `@vertex`"},
    {"resource without binding", "var<uniform> $u: vec4f;", "needs both `@group` and `@binding`"},
    {"module var without address space", "var $x: f32;", "needs an address space"},
    {"uniform array stride", "struct U { a: array<f32, 4> }\n@group(0) @binding(0) var<uniform> u: $U;", "stride of 4 bytes"},
    {"bad @align", "struct S { @align($3) a: f32 }", "power of two"},
    {"unknown builtin", "@fragment fn f(@builtin($colour) c: vec4f) -> @location(0) vec4f { return c; }", "unknown built-in value `colour`"},
    // Entry points
    {"entry input without IO attribute", "@fragment fn f($x: f32) -> @location(0) vec4f { return vec4f(x); }", "needs `@location` or `@builtin`"},
    {"vertex without position", "@vertex $fn v() -> @location(0) vec4f { return vec4f(); }", "must output `@builtin(position)`"},
    {"builtin of the wrong type", "@fragment fn f(@builtin(front_facing) $x: u32) -> @location(0) vec4f { return vec4f(); }", "must be `bool`, found `u32`"},
    {"builtin of the wrong stage", "@vertex fn v(@builtin(front_facing) $x: bool) -> @builtin(position) vec4f { return vec4f(); }", "not an input of the vertex stage"},
    {"location used twice", "struct O { @location(0) a: vec4f, @location(0) b: vec4f }\n@fragment fn f() -> $O { return O(); }", "`@location(0)` is used twice"},
    {"fragment output past the attachments", "@fragment fn f() -> @location(8) $vec4f { return vec4f(); }", "past the last colour attachment, 7"},
    {"location too large", "@vertex fn v(@location($4095) a: vec4f) -> @builtin(position) vec4f { return a; }", "`@location(4095)` is too large"},
    {"integer input without flat", "@fragment fn f(@location(0) $i: i32) -> @location(0) vec4f { return vec4f(); }", "needs `@interpolate(flat)`"},
    {"discard in a vertex shader", "fn helper() { $discard; }\n@vertex fn v() -> @builtin(position) vec4f { helper(); return vec4f(); }", "only allowed in fragment shaders"},
    {"implicit-lod sampling in a vertex shader",
     "@group(0) @binding(0) var t: texture_2d<f32>;\n@group(0) @binding(1) var s: sampler;\n"
     "@vertex fn v() -> @builtin(position) vec4f { return $textureSample(t, s, vec2f()); }",
     "`textureSample` is only allowed in fragment shaders"},
    {"compute without workgroup size", "@compute $fn c() {}", "needs `@workgroup_size`"},
    {"workgroup size on a fragment shader", "@fragment $@workgroup_size(8) fn f() {}", "only allowed on `@compute`"},
    {"zero workgroup size", "@compute @workgroup_size($0, 8) fn c() {}", "workgroup size must be at least 1"},
    {"zero workgroup size from an override", "override n = 0u;\n@compute @workgroup_size(4u, $n) fn c() {}", "workgroup size must be at least 1"},
    {"workgroup too deep", "@compute @workgroup_size(1, 1, $65) fn c() {}", "workgroup size 65 is larger than 64"},
    {"calling an entry point", "@fragment fn f() {}\nfn g() { $f(); }", "entry point `f` cannot be called"},
    {"two resources on one binding", "@group(0) @binding(0) var a: texture_2d<f32>;\n@group(0) @binding(0) var $b: texture_2d<f32>;\n"
     "@fragment fn f() -> @location(0) vec4f { return textureLoad(a, vec2i(), 0) + textureLoad(b, vec2i(), 0); }",
     "both use `@group(0) @binding(0)`"},
    // Syntax
    {"missing semicolon", "fn f() {\n  let a = 1\n  $let b = 2;\n}", "expected `;`, found `let`"},
    {"unterminated comment", "fn f() {}\n$/* never closed", "unterminated block comment"},
    {"stray character", "fn f() { let a = 1 $# 2; }", "unexpected character `#`"},
    {"let at module scope", "$let a = 1;", "`let` is not allowed at module scope"},
    {"bit and after a sum", "fn f(a: u32, b: u32) -> u32 { return a + b $& 1u; }", "`+` and `&` cannot be mixed without parentheses"},
    {"two bit operators", "fn f(a: u32, b: u32) -> u32 { return a ^ b $| 1u; }", "`^` and `|` cannot be mixed"},
    {"comparison as a bit operand", "fn f(a: bool, b: bool) -> bool { return a $& b == b; }", "`==` and `&` cannot be mixed"},
    {"sum shifted", "fn f(a: u32) -> u32 { return a + 1u $<< 2u; }", "`+` and `<<` cannot be mixed"},
    {"and within or", "fn f(a: bool, b: bool) -> bool { return a && b $|| a; }", "`&&` and `||` cannot be mixed"},
    {"chained comparison", "fn f() -> bool { return 1 < 2 $< 3; }", "cannot be chained"},
    {"C suffix on an integer", "fn f() { let a = $1l; }", "`1l`: `l` is not a WGSL number suffix"},
    {"C suffix on a float", "fn f() { let a = $1.0lf; }", "`1.0lf`: `lf` is not a WGSL number suffix"},
    {"two suffixes", "fn f() { let a = $1ul; }", "`ul` is not a WGSL number suffix"},
    {"integer suffix on a float", "fn f() { let a = $1.5i; }", "a float literal cannot take the suffix `i`"},
    {"reserved word as a function", "fn $static() {}", "`static` is a reserved word"},
    {"reserved word as a member", "struct S { $target: f32 }", "`target` is a reserved word"},
    {"reserved word as a parameter", "fn f($filter: f32) {}", "`filter` is a reserved word"},
    {"name of two underscores", "var<private> $__x: f32;", "names cannot start with `__`"},
    {"missing closing brace", "fn f() {\n  let a = 1;\n$", "expected `}`"},
};

// Lines and columns both count from 1, as in the error spans they are compared with.
struct Place {
    std::uint32_t line = 1, column = 1;
};

// Walks the source once, copying every character except the marker and tracking the place the next
// copied character will have. For "fn f() {\n  let a = 1\n  $let b = 2;\n}" two line feeds bring
// the line to 3 and two spaces bring the column to 3, so the result is 3:3, the place of the
// second `let` in the clean text.
std::pair<std::string, Place> strip_marker(std::string_view marked) {
    std::string text;
    // Stays at 1:1 if the source has no marker, so such a row would expect its error at the very
    // start.
    Place at;
    Place cur;
    // The loop goes byte by byte, so a column here is a byte count. That equals the character
    // count as long as the rows are plain ASCII.
    for (char c : marked) {
        if (c == '$') {
            // A later marker overwrites an earlier one, so with two of them the last would decide.
            at = cur;
            // Skipping the rest of the loop leaves cur where it was. If the marker advanced the
            // column, every later place on that line would be one too far right.
            continue;
        }
        text += c;
        // The line feed still belongs to the line it ends; only the character after it starts at
        // column 1 of the next. This is why a marker after a final line feed, as in the "missing
        // closing brace" row, gives the start of a new, empty line.
        if (c == '\n') {
            ++cur.line;
            cur.column = 1;
        } else {
            ++cur.column;
        }
    }
    return {text, at};
}

// The parameterised cases register under the prefix "Programs/", so the plain TEST(Invalid, ...)
// cases form a suite of their own and do not use this fixture.
class Invalid : public testing::TestWithParam<Bad> {};

// Only load is called, so every row also shows that its rule is enforced before any entry point is
// compiled. That includes the rules tied to a stage, such as a `discard` that a vertex shader
// reaches through a helper.
TEST_P(Invalid, ReportsTheRuleAtItsPlace) {
    const Bad& bad = GetParam();
    const auto [text, at] = strip_marker(bad.source);
    auto shader = wgsl::load(text);
    // Must be an ASSERT: the lines below read the error, which exists only if the load failed.
    ASSERT_FALSE(shader) << bad.name << " was accepted";
    const wgsl::Error& e = shader.error();
    EXPECT_EQ(e.span.line, at.line) << e.text();
    EXPECT_EQ(e.span.column, at.column) << e.text();
    // A substring is enough, so a row can quote just the part that identifies the rule, such as
    // "returns no value". Line and column, by contrast, must match exactly.
    EXPECT_NE(e.message.find(bad.message), std::string::npos) << e.text();
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name and refuses
// duplicates. The row "bad @align" becomes "bad__align", one underscore for the space and one for
// the sign.
INSTANTIATE_TEST_SUITE_P(Programs, Invalid, testing::ValuesIn(kBad), [](const testing::TestParamInfo<Bad>& info) {
    std::string n;
    // The cast matters because std::isalnum is undefined for negative values, which a plain char
    // can hold.
    for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

// A floor on the table's size, so that rows lost by accident show up as a failure; adding rows
// never needs a change here.
TEST(Invalid, TableHoldsAtLeastFortyPrograms) { EXPECT_GE(std::size(kBad), 40u); }

// The text itself is valid and loads; the error comes from compile, when the requested name is
// looked up.
TEST(Invalid, MissingEntryPointIsNamed) {
    auto shader = wgsl::load("fn helper() {}\n@vertex fn vs_main() -> @builtin(position) vec4f { return vec4f(); }\n");
    ASSERT_TRUE(shader) << shader.error().text();
    auto compiled = wgsl::compile(*shader, "fs_main");
    ASSERT_FALSE(compiled);
    // The whole text is compared, which also shows that an error without a place prints no
    // "line:column: " prefix.
    EXPECT_EQ(compiled.error().text(), "no entry point `fs_main`");
    // A helper function is not an entry point either.
    EXPECT_FALSE(wgsl::compile(*shader, "helper"));
    // The failed compiles above leave the loaded shader usable: its real entry point is still
    // found, with its stage.
    EXPECT_EQ(wgsl::find_entry_point(shader->reflection, "vs_main")->stage, wgsl::Stage::Vertex);
}

// The four spaces, the six letters of `return` and two more spaces fill columns 1 to 12, so `nope`
// starts at 13. The doubled space shows that the column is that of the name itself and not one
// past the keyword.
TEST(Invalid, ErrorTextNamesLineAndColumn) {
    auto shader = wgsl::load("fn f() {\n    return  nope;\n}\n");
    ASSERT_FALSE(shader);
    EXPECT_EQ(shader.error().text(), "2:13: unknown name `nope`");
}

// A pack shader is checked after the engine's interface: its errors land on
// the pack's own lines once the interface's line count is taken off, and a
// second declaration of an interface name points at the pack's line, its
// label into the interface.
TEST(Invalid, ErrorsAfterAnInterfaceKeepTheirLines) {
    const std::string interface = "struct Frame { time: vec4f }\n@group(0) @binding(0) var<uniform> frame: Frame;\n";
    // Hands back a copy, since the shader that owns the error ends with the lambda. If the source
    // is accepted by mistake, the failure is recorded and a default error is returned, so error()
    // is not read on a successful load.
    auto pack_error = [&](const std::string& source) {
        auto shader = wgsl::load(interface + "\n" + source);
        EXPECT_FALSE(shader);
        return shader ? wgsl::Error{} : shader.error();
    };
    const wgsl::Error third_line = pack_error("// pack\nfn f() -> f32 {\n  return frame.tim.x;\n}\n");
    EXPECT_EQ(third_line.span.line - 3, 3u);
    EXPECT_EQ(third_line.span.column, 16u);
    const wgsl::Error again = pack_error("@group(0) @binding(1) var<uniform> frame: vec4f;\n");
    EXPECT_EQ(again.span.line, 4u);
    EXPECT_EQ(again.span.column, 36u);
    EXPECT_EQ(again.label, "first declared at line 2:36");
}

}  // namespace

namespace {

TEST(Messages, WebGpuStyleMessagesCountUtf16Units) {
    // "é" is one UTF-16 unit, the emoji two.
    const std::string text = "// é \xF0\x9F\x98\x80\nfn f() -> f32 { return missing; }\n";
    auto shader = wgsl::load(text);
    ASSERT_FALSE(shader);
    // The text goes in along with the error, as the offset is measured over the whole of it.
    const auto messages = wgsl::compilation_messages(text, shader.error());
    ASSERT_EQ(messages.size(), 1u);
    const wgsl::CompilationMessage& m = messages[0];
    EXPECT_EQ(m.type, wgsl::MessageType::Error);
    EXPECT_EQ(m.message, "unknown name `missing`");
    EXPECT_EQ(m.line_num, 2u);
    // Line positions count from 1 and offsets from 0, so position 24 has 23 units before it on its
    // line.
    EXPECT_EQ(m.line_pos, 24u);
    // The first line is longer in UTF-8: `é` takes 2 bytes and the emoji 4, which makes 11 with
    // the line feed. An offset counted in bytes would come out as 34 and not 31.
    EXPECT_EQ(m.offset, 8u + 23u);  // "// é " is 5 units, the emoji 2, the line feed 1
    EXPECT_EQ(m.length, 7u);
    // A message without a place keeps only its text.
    wgsl::Error no_place;
    no_place.message = "no entry point `fs_main`";
    const auto bare = wgsl::compilation_messages(text, no_place);
    // Real lines start at 1, so 0 cannot be mistaken for a place in the text.
    EXPECT_EQ(bare[0].line_num, 0u);
    EXPECT_EQ(bare[0].message, "no entry point `fs_main`");
}

}  // namespace

namespace {

TEST(Invalid, LineBreaksOfEveryKindCountOnce) {
    for (const char* br : {"\n", "\r\n", "\r", "\v", "\f"}) {
        // The first break also has to end the `//` comment. A kind that did not would leave the
        // function inside the comment, and the unknown name would go unseen.
        const std::string text = std::string("// one") + br + "fn f() {" + br + "  return nope;" + br + "}";
        auto shader = wgsl::load(text);
        ASSERT_FALSE(shader);
        EXPECT_EQ(shader.error().span.line, 3u) << shader.error().text();
        // The column restarts after each break: two spaces, `return` and a space put `nope` at 10,
        // and no part of a two-character break may count towards it.
        EXPECT_EQ(shader.error().span.column, 10u) << shader.error().text();
    }
}

}  // namespace
