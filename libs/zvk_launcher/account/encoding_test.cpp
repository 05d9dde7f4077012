// Query values of the browser's return and base64url.
#include <gtest/gtest.h>

#include "zvk_core/text.hpp"
#include "zvk_launcher/account/encoding.hpp"

namespace {
using zvk_launcher::account::b64url;
using zvk_launcher::account::query_value;

TEST(Encoding, QueryValuesAreDecodedFromTheFirstMatchingPiece) {
    // The first matching piece decides, so "%zz" gives none although "state=ok" follows. A "%"
    // with fewer than two characters after it stays as it is. Only the first "?" opens the query,
    // which makes "b?state=1" a single piece that does not start with the key.
    const struct {
        const char* target;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"/signed-in?code=1&state=a+b", "state", "a b"},
        {"/signed-in?state=a%2Bb", "state", "a+b"},
        {"/signed-in?statement=1&state=x", "state", "x"},
        {"/signed-in?statement=1", "state", std::nullopt},
        {"/signed-in?state&code=2", "state", std::nullopt},
        {"/signed-in?state=%zz&state=ok", "state", std::nullopt},
        {"/signed-in?state=50%", "state", "50%"},
        {"/signed-in?state=5%4", "state", "5%4"},
        {"/signed-in?state=%C3%A9", "state", "\xC3\xA9"},
        {"/signed-in?state=%FF", "state", std::nullopt},
        {"/signed-in?state=", "state", ""},
        {"/signed-in", "state", std::nullopt},
        {"/a?b?state=1", "state", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(query_value(c.target, c.key), c.value) << c.target;
}

TEST(Encoding, Base64urlHasTheUrlAlphabetAndNoPadding) {
    // The bytes fb ff bf split into 62, 63, 62, 63, the two places where this alphabet differs
    // from plain base64. The two zero bytes need an explicit length, since a view built from the
    // literal alone would end at the first.
    const struct {
        std::string_view bytes;
        const char* text;
    } cases[] = {{"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"foob", "Zm9vYg"},
                 {"\xfb\xff\xbf", "-_-_"}, {std::string_view("\0\0", 2), "AAA"}};
    for (const auto& c : cases) EXPECT_EQ(b64url(zvk_core::as_bytes(c.bytes)), c.text);
}

}  // namespace
