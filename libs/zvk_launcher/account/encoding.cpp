/*
 * Pulls one decoded value out of a request target's query and writes bytes as unpadded base64url.
 * The query reader walks the pieces between "&" characters and decides on the first one that
 * matches, so a faulty value there ends the search even if a later piece has the same key. Both
 * functions work only on their arguments and keep no state.
 */
#include "zvk_launcher/account/encoding.hpp"

#include "zvk_core/text.hpp"

namespace zvk_launcher::account {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> query_value(std::string_view target, std::string_view key) {
    const std::size_t q = target.find('?');
    if (q == std::string_view::npos) return std::nullopt;
    std::string_view rest = target.substr(q + 1);
    for (;;) {
        const std::size_t amp = rest.find('&');
        const std::string_view piece = rest.substr(0, amp);
        // The size test comes first so that piece[key.size()] exists. Requiring "=" there keeps
        // "statement=1" from matching "state", as its sixth character is "m".
        if (piece.size() > key.size() && piece.starts_with(key) && piece[key.size()] == '=') {
            const std::string_view value = piece.substr(key.size() + 1);
            std::string out;
            for (std::size_t i = 0; i < value.size(); ++i) {
                const char c = value[i];
                if (c == '+') {
                    out += ' ';
                } else if (c == '%' && i + 2 < value.size()) {
                    // Reached only with two characters after the "%"; a shorter tail such as "5%4"
                    // is copied literally.
                    const int hi = hex_digit(value[i + 1]), lo = hex_digit(value[i + 2]);
                    if (hi < 0 || lo < 0) return std::nullopt;
                    out += static_cast<char>(hi * 16 + lo);
                    i += 2;
                } else {
                    out += c;
                }
            }
            if (!zvk_core::is_utf8(out)) return std::nullopt;
            return out;
        }
        if (amp == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(amp + 1);
    }
}

std::string b64url(std::span<const std::uint8_t> bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // Rounds 4/3 up to the exact length: 4 bytes give 18 / 3 = 6 characters.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(n >> shift) & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        // One byte left gives two characters, two give three. "f" is 0x66, so n is 0x660000 and
        // its top groups are 25 and 32: "Zg".
        const std::uint32_t n = bytes[i] << 16 | (left == 2 ? bytes[i + 1] << 8 : 0);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        if (left == 2) out += kAlphabet[(n >> 6) & 63];
    }
    return out;
}

}  // namespace zvk_launcher::account
