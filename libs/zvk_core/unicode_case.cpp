/*
 * Lower-cases UTF-8 by way of UTF-16: the whole text is decoded first, so that ICU can apply rules
 * that look at neighbouring letters, and its result is encoded back. If the text is too long or
 * ICU fails, the input is returned as it came.
 */
#include "zvk_core/unicode_case.hpp"

#include <unicode/ustring.h>

#include <vector>

#include "zvk_core/text.hpp"
#include "zvk_core/utf8_decode.hpp"

namespace zvk_core {
namespace {

void append_utf16(std::vector<UChar>& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<UChar>(c));
        return;
    }
    // The remaining 20 bits are split over two surrogates: U+10400 leaves 0x400, which gives D801
    // DC00.
    c -= 0x10000;
    out.push_back(static_cast<UChar>(0xD800 + (c >> 10)));
    out.push_back(static_cast<UChar>(0xDC00 + (c & 0x3FF)));
}

}  // namespace

std::string unicode_lower(std::string_view text) {
    std::vector<UChar> source;
    // Enough without regrowth, since no UTF-8 sequence yields more UTF-16 units than it has bytes.
    source.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) append_utf16(source, decode_utf8(text, pos));
    if (source.size() > INT32_MAX / 4) return std::string(text);  // past what one ICU call takes

    // The root locale: no language's own rules, so no machine differs.
    std::vector<UChar> lower(source.size() + 16);
    UErrorCode status = U_ZERO_ERROR;
    const auto call = [&] {
        // ICU does nothing when handed a failed status, so the retry needs it cleared.
        status = U_ZERO_ERROR;
        return u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), source.data(),
                            static_cast<int32_t>(source.size()), "", &status);
    };
    int32_t length = call();
    // On overflow the returned length is the full size needed, so one retry fits. Filling the
    // buffer exactly raises a mere warning, which U_FAILURE lets pass.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        lower.resize(static_cast<std::size_t>(length));
        length = call();
    }
    if (U_FAILURE(status)) return std::string(text);

    std::string out;
    out.reserve(static_cast<std::size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        char32_t c = lower[static_cast<std::size_t>(i)];
        // D801 DC28 joins to 0x10000 + 0x400 + 0x28 = U+10428.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length) {
            const char32_t low = lower[static_cast<std::size_t>(i) + 1];
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        append_utf8(out, c);
    }
    return out;
}

}  // namespace zvk_core
