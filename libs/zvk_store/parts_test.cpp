// The pieces that read outside input before any route runs: request
// targets, JSON bodies, settings, pictures and tokens.
#include <gtest/gtest.h>

#include "testing/glb_writer.hpp"
#include "testing/png_writer.hpp"
#include "zvk_store/http/answer_cache.hpp"
#include "zvk_store/http/json_body.hpp"
#include "zvk_store/http/rate_limit.hpp"
#include "zvk_store/http/target.hpp"
#include "zvk_store/picture.hpp"
#include "zvk_store/settings.hpp"
#include "zvk_store/tokens.hpp"

namespace zvk_store {
namespace {

TEST(StoreTarget, DecodesPiecesAfterSplittingAndQueryValues) {
    // One target holds several cases: an escaped "/" that must not split, an empty piece and a
    // trailing "/" that are dropped, a second "q" that loses to the first, and a key with an empty
    // value.
    auto t = http::parse_target("/packs/a%2Fb%20c//x/?q=cup%20hoops+x&page=2&q=ignored&kind=");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->segments, (std::vector<std::string>{"packs", "a/b c", "x"}));
    EXPECT_EQ(t->query.at("q"), "cup hoops x");
    EXPECT_EQ(t->query.at("page"), "2");
    EXPECT_EQ(t->query.at("kind"), "");
    // In a path "+" is itself.
    EXPECT_EQ(http::parse_target("/packs/a+b")->segments[1], "a+b");
}

TEST(StoreTarget, RefusesBadEscapesAndBytesThatAreNotUtf8) {
    // In turn: digits that are not hex, an escape with one digit, one with none, bytes that decode
    // but are not UTF-8, a lead byte with nothing behind it, and a query whose key and value both
    // end in a bare "%".
    for (const char* bad : {"/packs/%zz", "/packs/%4", "/packs/%", "/packs/%ff%fe", "/packs?q=%C3", "/a?%=1%"})
        EXPECT_FALSE(http::parse_target(bad)) << bad;
    // Two escapes that make one character only together, so the check must look at the whole
    // piece.
    EXPECT_EQ(http::parse_target("/packs/%C3%A9")->segments[1], "\xC3\xA9");
}

TEST(StoreJsonBody, NestingBeyondTheLimitIsRefusedBeforeAnythingIsBuilt) {
    // 64 levels are still allowed; the next case, with 65, is the first to be refused.
    EXPECT_TRUE(http::read_json(std::string(64, '[') + std::string(64, ']'), 64));
    auto deep = http::read_json(std::string(65, '[') + std::string(65, ']'), 64);
    ASSERT_FALSE(deep);
    EXPECT_NE(deep.error().find("nested more than 64"), std::string::npos);
    // These brackets are never closed, so the text is broken JSON as well. The error must still
    // speak of nesting, which shows that depth is judged first.
    auto huge = http::read_json(std::string(100'000, '['), 64);
    ASSERT_FALSE(huge);
    EXPECT_NE(huge.error().find("nested"), std::string::npos);
    auto broken = http::read_json("{\"a\":", 64);
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error().find("not JSON"), std::string::npos);
    // The shape is right here, but the string holds a raw byte that is not UTF-8.
    EXPECT_FALSE(http::read_json("{\"a\":\"\xff\"}", 64));
}

TEST(StoreSettings, AbsentFieldsKeepTheirDefaultsAndBadOnesAreNamed) {
    auto s = parse_settings("StoreSettings(max_body: 2048, threads: 2)");
    ASSERT_TRUE(s) << s.error().text();
    EXPECT_EQ(s->max_body, 2048u);
    EXPECT_EQ(s->threads, 2u);
    // Neither this nor the next field is in the text, so both must come out as defaults.
    EXPECT_EQ(s->max_picture, 200'000u);
    EXPECT_EQ(s->max_connections, 1024u);
    EXPECT_FALSE(parse_settings("StoreSettings(threads: 0)"));
    EXPECT_FALSE(parse_settings("StoreSettings(max_body: -1)"));
    EXPECT_FALSE(parse_settings("(max_body: 1"));
    // A settings file that does not exist is no failure: it gives the defaults.
    auto missing = read_settings("/nonexistent/store.ron");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->max_depth, 64u);
    EXPECT_EQ(missing->oauth.token_url, "https://discord.com/api/oauth2/token");
    EXPECT_TRUE(missing->oauth.client_id.empty());
    // Setting some fields of the nested group must leave its others at their defaults, as
    // `user_url` shows below.
    auto oauth = parse_settings("StoreSettings(oauth: OAuth(client_id: \"7\", id_field: \"sub\"))");
    ASSERT_TRUE(oauth) << oauth.error().text();
    EXPECT_EQ(oauth->oauth.client_id, "7");
    EXPECT_EQ(oauth->oauth.id_field, "sub");
    EXPECT_EQ(oauth->oauth.user_url, "https://discord.com/api/users/@me");
    EXPECT_FALSE(parse_settings("StoreSettings(oauth: OAuth(token_url: \"file:///etc/passwd\"))"));
    EXPECT_FALSE(parse_settings("StoreSettings(oauth: OAuth(scopes: 1))"));
    // A secret in the settings is refused, and the error must say why without repeating the value.
    auto secret = parse_settings("StoreSettings(oauth: OAuth(client_secret: \"hunter2\"))");
    ASSERT_FALSE(secret);
    EXPECT_NE(secret.error().text().find("never a setting"), std::string::npos);
    EXPECT_EQ(secret.error().text().find("hunter2"), std::string::npos);
}

// Writes a PNG of one flat colour, four samples to a pixel. The width is widened before
// multiplying so that the product is worked out in `std::size_t`.
std::vector<std::uint8_t> png_of(std::uint32_t w, std::uint32_t h) {
    zvk_testing::PngPicture p;
    p.width = w;
    p.height = h;
    p.samples.assign(static_cast<std::size_t>(w) * h * 4, 200);
    return zvk_testing::write_png(p);
}

// Turns the writers' byte vectors into the string form that the picture functions take.
std::string text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

TEST(StorePicture, OnlyWholePngOrJpegFilesOf256By256Pass) {
    // `value_or("")` makes a refusal show up as a failed comparison instead of a read of a missing
    // value.
    EXPECT_EQ(check_picture(text(png_of(256, 256))).value_or(""), "image/png");
    std::vector<std::uint8_t> grey(256 * 256, 90);
    EXPECT_EQ(check_picture(text(zvk_testing::glb::encode_jpeg(256, 256, 1, grey))).value_or(""), "image/jpeg");
    // One pixel too wide, one pixel too low, and a smaller square: each side counts, and being
    // square is not enough.
    for (auto [w, h] : {std::pair{257u, 256u}, {256u, 255u}, {64u, 64u}}) {
        auto r = check_picture(text(png_of(w, h)));
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find("must be 256 x 256"), std::string::npos) << r.error();
    }
    std::vector<std::uint8_t> small(64 * 64, 90);
    EXPECT_FALSE(check_picture(text(zvk_testing::glb::encode_jpeg(64, 64, 1, small))));
    // A right header over cut-off data does not pass.
    auto cut = png_of(256, 256);
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(check_picture(text(cut)));
    // Neither signature matches, so this is refused before a decoder is chosen.
    EXPECT_EQ(check_picture("GIF89a").error(), "Choose a PNG or JPEG picture.");
    // The JPEG start marker alone picks the JPEG decoder, which must then fail on the missing
    // header.
    EXPECT_FALSE(check_picture("\xFF\xD8"));
}

TEST(StorePicture, AProvidersAvatarIsDecodedWholeAndWrittenAfreshAsPng) {
    // Neither square nor 256 wide: for re-encoding only the upper bound on each side applies.
    auto png = reencode_picture(text(png_of(128, 96)));
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(png->substr(0, 4), "\x89PNG");
    std::vector<std::uint8_t> grey(64 * 48, 90);
    // A JPEG goes in and a PNG must come out, so the result does not depend on the input's format.
    auto from_jpeg = reencode_picture(text(zvk_testing::glb::encode_jpeg(64, 48, 1, grey)));
    ASSERT_TRUE(from_jpeg) << from_jpeg.error();
    EXPECT_EQ(from_jpeg->substr(0, 4), "\x89PNG");
    auto cut = png_of(128, 96);
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(reencode_picture(text(cut)));
    // One side past the bound is enough for a refusal, however short the other is.
    EXPECT_FALSE(reencode_picture(text(png_of(largest_reencoded_side + 1, 8))));
    EXPECT_FALSE(reencode_picture("<svg/>"));
}

TEST(StoreTokens, AreFreshRandomHexAndStoredOnlyAsTheirDigest) {
    auto a = new_token(), b = new_token();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 64u);
    EXPECT_NE(*a, *b);
    // The well-known SHA-256 test value for "abc", so the digest is held against an outside result
    // and not just against itself.
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    auto id = new_id('u');
    ASSERT_TRUE(id);
    EXPECT_EQ(id->front(), 'u');
    // Lengths 0 to 3 go through every padding case of base64. The last string has a zero byte,
    // which is why its length is given.
    for (const std::string& s : std::vector<std::string>{"", "a", "ab", "abc", std::string("\0\xff\x10", 3)}) EXPECT_EQ(from_base64(base64(s)).value_or("?"), s);
    // Base64 text comes in groups of four characters, so three are refused.
    EXPECT_FALSE(from_base64("abc"));
}

TEST(StoreRateLimit, CountsWritesPerKeyInOneMinuteWindows) {
    http::RateLimit limit(2);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(limit.allow("a", t0));
    EXPECT_TRUE(limit.allow("a", t0));
    // The limit is 2 and both were used at `t0`, so a third inside the same minute is refused; at
    // 61 seconds a new window lets "a" write again.
    EXPECT_FALSE(limit.allow("a", t0 + std::chrono::seconds(59)));
    // Keys are counted apart: "b" is still free although "a" has used up its share.
    EXPECT_TRUE(limit.allow("b", t0));
    EXPECT_TRUE(limit.allow("a", t0 + std::chrono::seconds(61)));
    // A limit of 0 means no limit at all.
    http::RateLimit off(0);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(off.allow("a", t0));
}

}  // namespace
}  // namespace zvk_store

namespace zvk_store {
namespace {

// Builds a request with a method and path pieces alone; a test that needs a query sets it
// afterwards.
http::Request request(std::string method, std::vector<std::string> segments) {
    http::Request r;
    r.method = std::move(method);
    r.segments = std::move(segments);
    return r;
}

TEST(StoreAnswerCache, KeepsPublicReadsUntilAWriteOrTheirLifetimeEnds) {
    http::AnswerCache cache(std::chrono::milliseconds(1000), 10);
    http::Request page = request("GET", {"packs"});
    page.query = {{"page", "2"}};
    const auto key = http::AnswerCache::key_of(page);
    ASSERT_TRUE(key);
    // Another page is another answer, so the query has to be part of the key.
    page.query["page"] = "3";
    EXPECT_NE(http::AnswerCache::key_of(page), key);
    // No key means the answer is not to be cached: here for the account's own page, and below for
    // a POST.
    EXPECT_FALSE(http::AnswerCache::key_of(request("GET", {"me"})));
    EXPECT_FALSE(http::AnswerCache::key_of(request("POST", {"collections"})));
    const auto t0 = std::chrono::steady_clock::now();
    cache.put(*key, cache.generation(), t0, http::Answer{200, "application/json", "A", {}});
    // The lifetime is 1000 ms and its end is exclusive: at 999 the answer is served, at 1000 it is
    // gone.
    EXPECT_EQ(cache.get(*key, t0 + std::chrono::milliseconds(999))->body, "A");
    EXPECT_FALSE(cache.get(*key, t0 + std::chrono::milliseconds(1000)));
    cache.wrote();
    // Asked at `t0`, where the lifetime alone would still allow the answer.
    EXPECT_FALSE(cache.get(*key, t0));
    // An answer built before a write finished is never served after it.
    const auto before = cache.generation();
    cache.wrote();
    cache.put(*key, before, t0, http::Answer{200, "application/json", "old", {}});
    EXPECT_FALSE(cache.get(*key, t0));
}

}  // namespace
}  // namespace zvk_store
