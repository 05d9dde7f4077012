/*
 * Checks the lower layer of the GLB import on bytes held in memory: splitting the container into
 * chunks, reading accessors as doubles, decoding pictures to RGBA and building their mip levels.
 * Most accessor tests write a valid file, parse it and then alter its JSON, which reaches states
 * the writer would not produce by itself. The errors are compared as text, file name included, so
 * wording is part of what is tested. One test forks a child process to limit its memory.
 */
#include "zvk_assets/glb.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <turbojpeg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <numbers>

#include "testing/glb_writer.hpp"
#include "testing/png_writer.hpp"

namespace {

namespace glb = zvk_assets::glb;
namespace tg = zvk_testing::glb;
using glb::Json;

// The message without the file name that the error's own text() puts in front.
std::string message_of(const zvk_assets::vfs::Error& e) { return e.format.text(); }

// Adds no padding, so a chunk made from it can have a length that is not a multiple of four.
std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// Runs whole files through the parser; each differs from a valid one in a single respect.
TEST(GlbContainer, TableOfCases) {
    const auto json = tg::padded(R"({"a":1})");
    std::vector<std::uint8_t> tail3 = tg::container({{"JSON", json, {}}});
    // A chunk header takes eight bytes, so neither three nor seven left over can hold another one,
    // and the parser stops there without an error.
    tail3.insert(tail3.end(), {1, 2, 3});
    std::vector<std::uint8_t> tail7 = tg::container({{"JSON", json, {}}});
    tail7.insert(tail7.end(), 7, 9);
    // The file header takes 12 bytes and the first chunk header 8, so 19 is one too few. The magic
    // is right, which leaves the size as the only reason to refuse it.
    std::vector<std::uint8_t> short19 = bytes_of("glTF");
    short19.resize(19, 0);
    // A length of 5 over "{}" and 3 bytes of the next header's lead-in.
    std::vector<std::uint8_t> odd = tg::container({{"JSON", bytes_of(R"({"b":2})"), {}}});
    // The expected error is only a beginning, since what follows "JSON: " is the JSON library's
    // own wording. Zero bytes after the text are not white space in JSON and fail, while blanks
    // pass. The odd case is a JSON chunk of seven bytes.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        std::string error;  // empty: parses
    } cases[] = {
        {"19 bytes", short19, "not a GLB file"},
        {"wrong magic", tg::container({{"JSON", json, {}}}).size() ? [] {
             auto f = tg::container({{"JSON", tg::padded("{}"), {}}});
             f[0] = 'G';
             return f;
         }() : std::vector<std::uint8_t>{}, "not a GLB file"},
        {"blank padding", tg::container({{"JSON", tg::padded(R"({"a":1})", ' '), {}}}), ""},
        {"zero padding", tg::container({{"JSON", tg::padded(R"({"a":1})", 0), {}}}), "JSON: "},
        {"length past the end", tg::container({{"JSON", json, 400u}}), "chunk past end of file"},
        {"no JSON chunk", tg::container({{"BIN", {1, 2, 3, 4}, {}}}), "no JSON chunk"},
        {"odd length used unchanged", odd, ""},
        {"3 stray bytes", tail3, ""},
        {"7 stray bytes", tail7, ""},
    };
    for (const Case& c : cases) {
        auto parsed = glb::parse_glb("m.glb", c.file);
        if (c.error.empty()) {
            EXPECT_TRUE(parsed.has_value()) << c.name << ": " << parsed.error().text();
        } else {
            ASSERT_FALSE(parsed.has_value()) << c.name;
            EXPECT_EQ(message_of(parsed.error()).substr(0, c.error.size()), c.error) << c.name;
            // Eight characters are the seven of "m.glb: " and the first of the message, so this
            // checks that the file name comes in front exactly once.
            EXPECT_EQ(parsed.error().text().substr(0, 8), "m.glb: " + c.error.substr(0, 1)) << c.name;
        }
    }
}

// An empty JSON chunk counts as present: the error comes from the JSON reader and is not "no JSON
// chunk".
TEST(GlbContainer, EmptyJsonGivesTheReadersText) {
    auto parsed = glb::parse_glb("e.glb", tg::container({{"JSON", {}, {}}}));
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().text().rfind("e.glb: JSON: [json.exception.parse_error", 0), 0u) << parsed.error().text();
}

// A repeated chunk replaces the earlier one of its type, and a chunk of unknown type is passed
// over by its length.
TEST(GlbContainer, LaterChunksWinAndOthersAreSkipped) {
    auto file = tg::container({{"JSON", tg::padded(R"({"n":1})"), {}},
                               {"BIN", {1, 2, 3, 4}, {}},
                               {"XTRA", {9, 9, 9, 9}, {}},
                               {"JSON", tg::padded(R"({"n":2})"), {}},
                               {"BIN", {5, 6, 7, 8}, {}}});
    auto parsed = glb::parse_glb("m.glb", file);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->json["n"], 2);
    EXPECT_EQ(parsed->bin, (std::vector<std::uint8_t>{5, 6, 7, 8}));

    // A chunk of length 5: the next header starts right after its data.
    std::vector<std::uint8_t> odd = tg::container({{"BIN", {1, 2, 3, 4, 5}, {}}, {"JSON", tg::padded("{}"), {}}});
    // The binary chunk may also come before the JSON. Skipping to a multiple of four after the
    // five bytes would miss the next header.
    auto parsed_odd = glb::parse_glb("m.glb", odd);
    ASSERT_TRUE(parsed_odd) << parsed_odd.error().text();
    EXPECT_EQ(parsed_odd->bin.size(), 5u);
}

// The writer's file must parse, because the result is used without a check. The name given here is
// the "a.glb: " that the error texts below start with.
glb::Glb with_accessors(const tg::Writer& w) { return std::move(*glb::parse_glb("a.glb", w.finish())); }

// Values come back as doubles whatever their stored type, which holds even 4000000000 exactly.
TEST(GlbAccessor, ComponentTypesStridesAndNormalising) {
    tg::Writer w;
    const auto i8 = w.accessor({-128, 127, 5, -1}, "VEC2", 5120, true);
    const auto u8 = w.accessor({255, 0}, "SCALAR", 5121, true);
    const auto i16 = w.accessor({-32767, 3}, "VEC2", 5122);
    const auto u16 = w.accessor({65535, 1, 2}, "VEC3", 5123, true, 12);
    const auto u32 = w.accessor({4000000000.0, 7, 8, 9}, "VEC4", 5125);
    // A vector of three floats takes 12 bytes, so a stride of 20 leaves 8 to skip between the two
    // elements.
    const auto f32 = w.accessor({0.5, 1.5, 2.5, 3.5, 4.5, 5.5}, "VEC3", 5126, false, 20);
    const auto bad_floats = w.accessor({std::nan(""), INFINITY, 1}, "SCALAR");
    const auto g = with_accessors(w);
    // NaN and infinity are read as 0, so they cannot spread into positions or weights.
    EXPECT_EQ(g.accessor(bad_floats)->values, (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(g.accessor(i8)->values, (std::vector<double>{-128.0 / 127.0, 1.0, 5.0 / 127.0, -1.0 / 127.0}));
    // A normalised signed byte is divided by 127 without a clamp, so -128 gives slightly less than
    // -1.
    EXPECT_DOUBLE_EQ(g.accessor(i8)->values[0], -1.0078740157480315);
    EXPECT_EQ(g.accessor(i8)->components, 2u);
    EXPECT_EQ(g.accessor(u8)->values, (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(g.accessor(i16)->values, (std::vector<double>{-32767, 3}));
    EXPECT_EQ(g.accessor(u16)->values, (std::vector<double>{1.0, 1.0 / 65535, 2.0 / 65535}));
    EXPECT_EQ(g.accessor(u32)->values, (std::vector<double>{4000000000.0, 7, 8, 9}));
    EXPECT_EQ(g.accessor(f32)->values, (std::vector<double>{0.5, 1.5, 2.5, 3.5, 4.5, 5.5}));
}

// Accessor 0 is replaced by a broken one in each case. The two float accessors behind it give two
// buffer views of 12 bytes each.
TEST(GlbAccessor, Errors) {
    tg::Writer w;
    w.accessor({1, 2, 3}, "SCALAR");
    w.accessor({4, 5, 6}, "SCALAR");
    const auto base = with_accessors(w);
    // Four floats from view 0 need 16 bytes: past the view, but still inside the chunk. Five from
    // view 1 run past the chunk as well, and that is the error given. A count of 3.0 is refused
    // because it is not an integer. 4194305 vectors of four are 16777220 values, four more than 2
    // to the 24th, and with no view named only the size can be the reason.
    struct Case {
        Json accessor;
        std::string error;
    } cases[] = {
        {Json{{"type", "SCALAR"}, {"componentType", 5126}}, "accessor without count"},
        {Json{{"count", 3.0}, {"type", "SCALAR"}, {"componentType", 5126}}, "accessor without count"},
        {Json{{"count", 1}, {"type", "MAT4"}, {"componentType", 5126}}, "accessor type Some(\"MAT4\")"},
        {Json{{"count", 1}, {"type", 7}, {"componentType", 5126}}, "accessor type None"},
        {Json{{"count", 1}, {"type", "SCALAR"}, {"componentType", 5124}}, "component type 5124"},
        {Json{{"count", 1}, {"type", "SCALAR"}}, "component type 0"},
        {Json{{"count", 4}, {"type", "SCALAR"}, {"componentType", 5126}, {"bufferView", 0}},
         "accessor reads past its buffer view"},
        {Json{{"count", 1}, {"type", "SCALAR"}, {"componentType", 5126}, {"bufferView", 9}},
         "accessor reads past its buffer view"},
        {Json{{"count", 5}, {"type", "SCALAR"}, {"componentType", 5126}, {"bufferView", 1}},
         "accessor reads past the binary chunk"},
        {Json{{"count", 4194305}, {"type", "VEC4"}, {"componentType", 5126}}, "accessor too large (16777220 values)"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so no change carries over to the next.
        glb::Glb g = base;
        g.json["accessors"][0] = c.accessor;
        auto read = g.accessor(0);
        ASSERT_FALSE(read) << c.error;
        EXPECT_EQ(read.error().text(), "a.glb: " + c.error);
    }
}

TEST(GlbAccessor, ZerosEmptyAndStrideZero) {
    tg::Writer w;
    w.accessor({1, 2, 3}, "SCALAR");
    glb::Glb g = with_accessors(w);
    g.json["accessors"].push_back(Json{{"count", 2}, {"type", "VEC2"}, {"componentType", 5126}});
    // View 55 does not exist, but with a count of 0 nothing is read and the missing view is no
    // error.
    g.json["accessors"].push_back(Json{{"count", 0}, {"type", "VEC2"}, {"componentType", 5126}, {"bufferView", 55}});
    // A stride of 0 is used as it stands, so each element is read from the same place and the
    // first value repeats.
    g.json["bufferViews"][0]["byteStride"] = 0;
    g.json["accessors"][0]["count"] = 3;
    EXPECT_EQ(g.accessor(0)->values, (std::vector<double>{1, 1, 1}));
    // An accessor without a buffer view is filled with zeros: two vectors of two make four.
    EXPECT_EQ(g.accessor(1)->values, (std::vector<double>(4, 0.0)));
    EXPECT_TRUE(g.accessor(2)->values.empty());
}

// Sparse values replace whole elements on top of the base, or on top of zeros when there is none.
TEST(GlbAccessor, SparseWithAndWithoutBase) {
    tg::Writer w;
    const auto with_base = w.sparse(3, {1, 1, 1, 2, 2, 2, 3, 3, 3}, {2}, {9, 8, 7}, "VEC3");
    const auto zero_base = w.sparse(3, {}, {0, 2}, {1, 2, 3, 4, 5, 6}, "VEC3");
    const auto g = with_accessors(w);
    EXPECT_EQ(g.accessor(with_base)->values, (std::vector<double>{1, 1, 1, 2, 2, 2, 9, 8, 7}));
    EXPECT_EQ(g.accessor(zero_base)->values, (std::vector<double>{1, 2, 3, 0, 0, 0, 4, 5, 6}));
}

TEST(GlbAccessor, HugeCountFailsWithoutAllocating) {
    tg::Writer w;
    w.accessor({1}, "SCALAR");
    glb::Glb g = with_accessors(w);
    g.json["accessors"][0]["count"] = 4000000000u;
    // The memory limit cannot easily be undone and would affect later tests, so it is set in a
    // child process.
    const pid_t child = fork();
    if (child == 0) {
        // Four billion doubles would take 32 GB. Under 2 GB of address space an attempt to
        // allocate them fails, so the expected error shows that the size was checked first.
        rlimit limit{std::uint64_t(2) << 30, std::uint64_t(2) << 30};
        setrlimit(RLIMIT_AS, &limit);
        auto read = g.accessor(0);
        // The child reports through its exit status, as the parent cannot see a failed expectation
        // there. _exit leaves without running the test program's own shutdown a second time.
        _exit(!read && read.error().text() == "a.glb: accessor too large (4000000000 values)" ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::vector<std::uint8_t> rgba_png(std::uint32_t w, std::uint32_t h) {
    zvk_testing::PngPicture p{w, h, 6, 8, {}, {}, {}, false};
    for (std::uint32_t i = 0; i < w * h * 4; ++i) p.samples.push_back(std::uint16_t((i * 37) & 255));
    return zvk_testing::write_png(p);
}

// Whatever the layout, the result is 8-bit RGBA, with grey copied to three channels and a missing
// alpha set to 255.
TEST(GlbPicture, PngLayouts) {
    // Two colours but only one alpha entry: the first gets 128 and the second, beyond the list, is
    // opaque.
    zvk_testing::PngPicture palette{2, 1, 3, 8, {0, 1}, {{{10, 20, 30}}, {{40, 50, 60}}}, {128}, false};
    auto p = glb::decode_image(zvk_testing::write_png(palette));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pixels, (std::vector<std::uint8_t>{10, 20, 30, 128, 40, 50, 60, 255}));

    // Of 16-bit samples the high byte is kept, so 0x1234 becomes 0x12.
    zvk_testing::PngPicture grey16{2, 1, 0, 16, {0x1234, 0xFF00}, {}, {}, false};
    p = glb::decode_image(zvk_testing::write_png(grey16));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pixels, (std::vector<std::uint8_t>{0x12, 0x12, 0x12, 255, 0xFF, 0xFF, 0xFF, 255}));

    zvk_testing::PngPicture grey_alpha{1, 1, 4, 8, {7, 9}, {}, {}, false};
    p = glb::decode_image(zvk_testing::write_png(grey_alpha));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pixels, (std::vector<std::uint8_t>{7, 7, 7, 9}));

    zvk_testing::PngPicture rgb{1, 1, 2, 8, {1, 2, 3}, {}, {}, true};
    p = glb::decode_image(zvk_testing::write_png(rgb));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pixels, (std::vector<std::uint8_t>{1, 2, 3, 255}));
}

TEST(GlbPicture, JpegAndRefusals) {
    std::vector<std::uint8_t> rgb(4 * 2 * 3, 200);
    auto p = glb::decode_image(tg::encode_jpeg(4, 2, 3, rgb));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 4u);
    EXPECT_EQ(p->pixels.size(), 4u * 2 * 4);
    // JPEG is lossy, so the colour may be off by a little; alpha is not stored in it and must be
    // exactly 255.
    EXPECT_NEAR(p->pixels[0], 200, 3);
    EXPECT_EQ(p->pixels[3], 255);
    std::vector<std::uint8_t> grey(3 * 3, 90);
    p = glb::decode_image(tg::encode_jpeg(3, 3, 1, grey));
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->pixels[0], 90, 3);
    EXPECT_EQ(p->pixels[0], p->pixels[2]);

    // The first input starts like a JPEG but breaks off, the second matches no known signature.
    // Both must give an empty result.
    EXPECT_FALSE(glb::decode_image(std::vector<std::uint8_t>{0xFF, 0xD8, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(glb::decode_image(std::vector<std::uint8_t>{1, 2, 3}));

    // CMYK: turbojpeg writes one from four-channel input.
    {
        tjhandle tj = tjInitCompress();
        std::vector<std::uint8_t> cmyk(2 * 2 * 4, 100);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        ASSERT_EQ(tjCompress2(tj, cmyk.data(), 2, 0, 2, TJPF_CMYK, &out, &size, TJSAMP_444, 90, 0), 0);
        // The library allocated the output buffer, so it is copied here and then released with
        // tjFree.
        std::vector<std::uint8_t> file(out, out + size);
        tjFree(out);
        tjDestroy(tj);
        EXPECT_FALSE(glb::decode_image(file));
    }

    // 9000 x 10, declared in the header with no pixel data behind it.
    std::vector<std::uint8_t> ihdr{0, 0, 0x23, 0x28, 0, 0, 0, 10, 8, 6, 0, 0, 0};
    // 0x23 0x28 is 9000. With no data chunk between header and end, the picture must be refused
    // without pixels to decode.
    EXPECT_FALSE(glb::decode_image(zvk_testing::png_from_chunks({{"IHDR", ihdr}, {"IEND", {}}})));
}

// Each side is halved and rounded down, but never below 1, until both are 1: 5 x 2 goes to 2 x 1
// and then 1 x 1.
TEST(GlbPicture, MipChains) {
    struct Case {
        std::uint32_t w, h;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
    } cases[] = {{1, 1, {{1, 1}}}, {4, 1, {{4, 1}, {2, 1}, {1, 1}}}, {3, 3, {{3, 3}, {1, 1}}},
                 {5, 2, {{5, 2}, {2, 1}, {1, 1}}}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> px(c.w * c.h * 4);
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i * 11);
        auto levels = glb::mip_chain(c.w, c.h, px);
        ASSERT_EQ(levels.size(), c.sizes.size());
        for (std::size_t l = 0; l < levels.size(); ++l) {
            EXPECT_EQ(levels[l].size(), c.sizes[l].first * c.sizes[l].second * 4u);
        }
    }
    // 3 x 3 to 1 x 1 from the top-left 2 x 2 only, rounding half up.
    std::vector<std::uint8_t> px(9 * 4, 0);
    // A row is 12 bytes, so offsets 0, 4, 12 and 16 are the red values of the top-left 2 x 2.
    // Their sum is 6, and adding 2 before dividing by 4 gives 2 where plain division would give 1.
    px[0] = 1;
    px[4] = 2;
    px[12] = 2;
    px[16] = 1;
    px[8] = 200;  // third column, left out
    auto levels = glb::mip_chain(3, 3, px);
    EXPECT_EQ(levels[1][0], 2);  // (1 + 2 + 2 + 1 + 2) / 4
}

// The texture is named after the file and the material, and comes with its mip levels: 4 x 2, 2 x
// 1 and 1 x 1.
TEST(GlbPicture, EmbeddedTextureOfAMaterial) {
    tg::Writer w;
    const auto tex = w.picture(rgba_png(4, 2));
    w.material("skin", tex);
    w.material("bare", std::nullopt);
    // This image is number 1, after the one that picture() added. Its data sits in a URI and not
    // in the binary chunk, so it does not count as embedded.
    w.add("images", Json{{"uri", "data:image/png;base64,AAAA"}});
    w.add("textures", Json{{"source", 1}});
    w.material("uri", 1);
    const auto g = with_accessors(w);
    auto t = glb::embedded_texture(g, g.json["materials"][0], "skin");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->texture->name, "a.glb#skin");
    EXPECT_EQ(t->texture->levels.size(), 3u);
    EXPECT_EQ(t->width, 4u);
    EXPECT_FALSE(glb::embedded_texture(g, g.json["materials"][1], "bare"));
    EXPECT_FALSE(glb::embedded_texture(g, g.json["materials"][2], "uri"));
}

}  // namespace
