/*
 * Turns WGSL source into a list of tokens, each with the line and column where it starts. The main
 * loop skips whitespace and comments, then tries names, numbers and punctuation in that order. A
 * branch looks ahead with its own index and moves the shared position through one helper, which
 * also keeps line and column right. The first error ends the run and no tokens are returned;
 * otherwise the list closes with an End token.
 */
#include "wgsl/lexer.hpp"

#include "wgsl/reserved_words.hpp"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstdlib>

namespace wgsl {

namespace {

// Any byte from 0x80 up counts as part of a name, so UTF-8 letters pass whole without being
// decoded. The parameter is unsigned because a plain char may be negative there and fail the
// comparison.
bool ident_start(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }
bool ident_char(unsigned char c) { return ident_start(c) || (c >= '0' && c <= '9'); }
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool hex_digit(unsigned char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Longest first, so that "<<=" wins over "<<" and "<".
constexpr std::array<std::string_view, 22> kLongPunct = {
    "<<=", ">>=", "->", "&&", "||", "<<", ">>", "==", "!=", "<=", ">=", "++", "--",
    "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "::"};
// Single characters, tried only after the longer forms have failed to match.
constexpr std::string_view kShortPunct = "@(){}[]<>;:,.=+-*/%&|^!~";

Error lex_error(Span span, std::string message) {
    Error e;
    e.kind = ErrorKind::Parse;
    e.span = span;
    e.message = std::move(message);
    return e;
}

}  // namespace

tl::expected<std::vector<Token>, Error> tokenize(std::string_view src) {
    std::vector<Token> out;
    std::size_t i = 0;
    std::uint32_t line = 1, col = 1;
    // WGSL's line breaks: LF, VT, FF, CR and CR LF (counted once).
    auto line_break = [&](std::size_t at) {
        const char c = src[at];
        // A CR followed by LF is not a break itself, so "\r\n" adds one line, not two.
        if (c == '\r') return at + 1 >= src.size() || src[at + 1] != '\n';
        return c == '\n' || c == '\v' || c == '\f';
    };
    // The only code that changes `i`, `line` and `col`. Moving `i` elsewhere would make later
    // positions wrong.
    auto advance = [&](std::size_t n) {
        for (std::size_t k = 0; k < n && i < src.size(); ++k, ++i) {
            if (line_break(i)) {
                ++line;
                col = 1;
            } else if (src[i] == '\r') {
                // the CR of a CR LF: the LF counts the line
            } else if ((static_cast<unsigned char>(src[i]) & 0xC0) != 0x80) {
                // UTF-8 continuation bytes (10xxxxxx) are left out: "größe" has seven bytes but
                // moves the column by five.
                ++col;  // columns count characters, not bytes
            }
        }
    };
    while (i < src.size()) {
        const unsigned char c = static_cast<unsigned char>(src[i]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            advance(1);
            continue;
        }
        // Taken before anything is consumed, so tokens and errors point at the first character.
        const Span here{line, col};
        // The line break is left for the whitespace branch. The CR of a CR LF needs a test of its
        // own, since `line_break` is false for it.
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            while (i < src.size() && !line_break(i) && src[i] != '\r') advance(1);
            continue;
        }
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            int depth = 0;
            do {
                if (i + 1 < src.size() && src[i] == '/' && src[i + 1] == '*') {
                    ++depth;
                    advance(2);
                } else if (i + 1 < src.size() && src[i] == '*' && src[i + 1] == '/') {
                    --depth;
                    advance(2);
                } else if (i < src.size()) {
                    advance(1);
                }
            } while (depth > 0 && i < src.size());
            if (depth > 0) return tl::unexpected(lex_error(here, "unterminated block comment"));
            continue;
        }
        Token tok;
        tok.span = here;
        if (ident_start(c)) {
            std::size_t j = i;
            while (j < src.size() && ident_char(static_cast<unsigned char>(src[j]))) ++j;
            tok.kind = Token::Kind::Ident;
            tok.text = std::string(src.substr(i, j - i));
            if (is_reserved_word(tok.text))
                return tl::unexpected(lex_error(here, fmt::format("`{}` is a reserved word in WGSL and cannot be used as a name", tok.text)));
            if (tok.text.compare(0, 2, "__") == 0)
                return tl::unexpected(lex_error(here, fmt::format("`{}`: names cannot start with `__`", tok.text)));
            advance(j - i);
            out.push_back(std::move(tok));
            continue;
        }
        // `.5` is a number, while a dot without a digit after it falls through to punctuation. A
        // sign is never included: `-1` becomes a `-` and an Int.
        if (digit(c) || (c == '.' && i + 1 < src.size() && digit(static_cast<unsigned char>(src[i + 1])))) {
            std::size_t j = i;
            bool is_float = false;
            bool hex = c == '0' && i + 1 < src.size() && (src[i + 1] == 'x' || src[i + 1] == 'X');
            // Hex digits include `f`, so `0x1f` is the integer 31 and not 1 with a suffix. A dot
            // or a `p` exponent makes a hex float: `0x1.8p1` is 1.5 * 2 = 3.
            if (hex) {
                j += 2;
                while (j < src.size() && hex_digit(static_cast<unsigned char>(src[j]))) ++j;
                if (j < src.size() && src[j] == '.') {
                    is_float = true;
                    ++j;
                    while (j < src.size() && hex_digit(static_cast<unsigned char>(src[j]))) ++j;
                }
                if (j < src.size() && (src[j] == 'p' || src[j] == 'P')) {
                    is_float = true;
                    ++j;
                    if (j < src.size() && (src[j] == '+' || src[j] == '-')) ++j;
                    while (j < src.size() && digit(static_cast<unsigned char>(src[j]))) ++j;
                }
            } else {
                while (j < src.size() && digit(static_cast<unsigned char>(src[j]))) ++j;
                if (j < src.size() && src[j] == '.') {
                    is_float = true;
                    ++j;
                    while (j < src.size() && digit(static_cast<unsigned char>(src[j]))) ++j;
                }
                if (j < src.size() && (src[j] == 'e' || src[j] == 'E')) {
                    is_float = true;
                    ++j;
                    if (j < src.size() && (src[j] == '+' || src[j] == '-')) ++j;
                    // Without this check `1e+` would be accepted with its exponent unread.
                    if (j >= src.size() || !digit(static_cast<unsigned char>(src[j])))
                        return tl::unexpected(lex_error(here, "malformed number: missing exponent digits"));
                    while (j < src.size() && digit(static_cast<unsigned char>(src[j]))) ++j;
                }
            }
            const std::string digits(src.substr(i, j - i));
            // Takes in every name character that touches the number, so `12abc` is reported as a
            // bad suffix instead of splitting into a number and a name.
            std::size_t end = j;
            while (end < src.size() && ident_char(static_cast<unsigned char>(src[end]))) ++end;
            const std::string_view written = src.substr(j, end - j);
            const std::string_view number = src.substr(i, end - i);
            if (written.size() > 1 || (written.size() == 1 && std::string_view("iufh").find(written[0]) == std::string_view::npos))
                return tl::unexpected(lex_error(here, fmt::format("`{}`: `{}` is not a WGSL number suffix (only `i`, `u`, `f` and `h` are)", number, written)));
            const char suffix = written.empty() ? 0 : written[0];
            j = end;
            if (suffix == 'h') return tl::unexpected(lex_error(here, "f16 literals are not supported"));
            // This has to come before the Int and Float split: `1f` has neither dot nor exponent
            // and is a float only by its suffix.
            if (suffix == 'f') is_float = true;
            if (is_float && (suffix == 'i' || suffix == 'u'))
                return tl::unexpected(lex_error(here, fmt::format("`{}`: a float literal cannot take the suffix `{}`", number, suffix)));
            tok.text = std::string(src.substr(i, j - i));
            if (is_float) {
                tok.kind = Token::Kind::Float;
                errno = 0;
                tok.float_value = std::strtod(digits.c_str(), nullptr);
            } else {
                tok.kind = Token::Kind::Int;
                // `0` alone passes and `012` does not; hex is exempt because its prefix starts
                // with a zero.
                if (digits.size() > 1 && digits[0] == '0' && !hex)
                    return tl::unexpected(lex_error(here, fmt::format("integer literal `{}` has a leading zero", digits)));
                errno = 0;
                const unsigned long long v = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
                // ERANGE catches values beyond 64 bits, and the second test those that would not
                // fit the signed field. 9223372036854775807 is the largest accepted, even after a
                // minus sign, which is a separate token. Narrower types are not checked here.
                if (errno == ERANGE || v > 0x7fffffffffffffffULL)
                    return tl::unexpected(lex_error(here, fmt::format("integer literal `{}` is too large", digits)));
                tok.int_value = static_cast<std::int64_t>(v);
            }
            tok.suffix = suffix;
            advance(j - i);
            out.push_back(std::move(tok));
            continue;
        }
        bool matched = false;
        for (std::string_view p : kLongPunct) {
            // The longest match wins regardless of context, so the end of `array<vec4<f32>>` comes
            // out as one `>>`, which the reader of the tokens has to take as two closings.
            if (src.substr(i, p.size()) == p) {
                tok.kind = Token::Kind::Punct;
                tok.text = std::string(p);
                advance(p.size());
                matched = true;
                break;
            }
        }
        if (!matched && kShortPunct.find(static_cast<char>(c)) != std::string_view::npos) {
            tok.kind = Token::Kind::Punct;
            tok.text = std::string(1, static_cast<char>(c));
            advance(1);
            matched = true;
        }
        if (!matched) {
            // Printable ASCII is quoted as it is; other bytes are shown in hex so that the message
            // stays readable.
            return tl::unexpected(lex_error(here, c >= 0x20 && c < 0x7f
                                                      ? fmt::format("unexpected character `{}`", static_cast<char>(c))
                                                      : fmt::format("unexpected character 0x{:02x}", c)));
        }
        out.push_back(std::move(tok));
    }
    Token end;
    end.kind = Token::Kind::End;
    end.span = Span{line, col};
    out.push_back(end);
    return out;
}

}  // namespace wgsl
