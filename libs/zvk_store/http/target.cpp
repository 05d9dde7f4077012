/*
 * Cuts a request target at its first "?" into a path and a query, and returns both decoded. The
 * splitting is done by `parse_target` on the raw text; `percent_decode` then undoes the escapes of
 * one piece and checks the bytes that come out. One piece that fails makes the whole target fail,
 * so a caller gets a full `Target` or nothing.
 */
#include "zvk_store/http/target.hpp"

#include "zvk_core/utf8_decode.hpp"

namespace zvk_store::http {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto step = zvk_core::decode_utf8_step(s, i);
        if (!step.valid) return false;
        i += step.length;
    }
    return true;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%41" has size 3 and passes (2 >= 3 is false),
            // "%4" has size 2 and is refused.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hex_value(text[i + 1]);
            const int lo = hex_value(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plus_is_space) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    // Checked on the decoded bytes, since one character may be spread over several escapes, as in
    // "%C3%A9".
    if (!valid_utf8(out)) return std::nullopt;
    return out;
}

std::optional<Target> parse_target(std::string_view target) {
    Target t;
    const std::size_t q = target.find('?');
    const std::string_view path = target.substr(0, q);
    std::size_t start = 0;
    // `<=` lets an empty last piece come up; `end + 1` then moves `start` past the size and ends
    // the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view piece = path.substr(start, end - start);
        if (!piece.empty()) {
            auto decoded = percent_decode(piece, false);
            if (!decoded) return std::nullopt;
            t.segments.push_back(std::move(*decoded));
        }
        start = end + 1;
    }
    if (q == std::string_view::npos) return t;
    std::string_view rest = target.substr(q + 1);
    while (!rest.empty()) {
        std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        auto key = percent_decode(pair.substr(0, eq), true);
        // A pair without "=" gets an empty value; "a=b=c" splits at the first "=" into "a" and
        // "b=c".
        auto value = percent_decode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1), true);
        if (!key || !value) return std::nullopt;
        // `emplace` leaves an existing key alone, so the first of two equal keys wins.
        t.query.emplace(std::move(*key), std::move(*value));
    }
    return t;
}

}  // namespace zvk_store::http
