/*
 * Turns RON text into a Document by recursive descent over a byte cursor. The whole text is
 * checked as UTF-8 first, then the leading attributes are recorded, then one value is read, and
 * only space and comments may follow it. parse_value picks a reader by the first characters, and
 * the readers of nested values call it again with a greater depth. All share the cursor with its
 * line and column, from which error positions come, and the first error ends the parse. The
 * recorded extensions do not change how the value is read.
 */
#include "ron/parse.hpp"

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "zvk_core/parse_float.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"

namespace ron {

namespace {

bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return is_ident_start(c) || is_digit(c); }
// Raw identifiers (`r#name`) may also hold these.
bool is_raw_ident_char(char c) { return is_ident_char(c) || c == '.' || c == '+' || c == '-'; }

// The lexer has checked the token's syntax already.
double float_of(std::string_view token) { return zvk_core::parse_f64(token).value_or(0.0); }

// Gives -1 for a character that is no hex digit, including the '\0' that peek() answers at the
// end, so callers can stop on a negative result.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the valid UTF-8 sequence at `i`, or 0.
std::size_t utf8_length(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    std::size_t len = 0;
    std::uint32_t c = 0, min = 0;
    if ((b0 & 0xe0) == 0xc0)
        len = 2, c = b0 & 0x1f, min = 0x80;
    else if ((b0 & 0xf0) == 0xe0)
        len = 3, c = b0 & 0x0f, min = 0x800;
    else if ((b0 & 0xf8) == 0xf0)
        len = 4, c = b0 & 0x07, min = 0x10000;
    else
        return 0;
    // Checked before the loop reads the following bytes, so a sequence cut off by the end of the
    // text is refused without reading past it.
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xc0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3f);
    }
    // `min` refuses overlong forms: the bytes c0 af decode to 0x2f, below the 0x80 that two bytes
    // must reach. Surrogate halves and values above 0x10ffff are no characters either.
    if (c < min || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
    return len;
}

// `len` must come from utf8_length and not be 0, as the bytes are not checked again. For c3 a9 the
// first byte leaves 3 and the second 0x29, giving 3 * 64 + 41 = 233, or U+00E9.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t len) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (len == 1) return b0;
    std::uint32_t c = b0 & (len == 2 ? 0x1f : len == 3 ? 0x0f : 0x07);
    for (std::size_t k = 1; k < len; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    return c;
}

// Quotes the whole character for a message, not just its first byte. `i` must lie inside the text,
// so callers rule out the end first.
std::string quoted_char(std::string_view s, std::size_t i) {
    const std::size_t len = utf8_length(s, i);
    std::string out = "'";
    zvk_core::append_escaped(out, s.substr(i, len ? len : 1), '\'');
    return out + "'";
}

// Holds a view of the text, which must outlive the parser. The methods work at the cursor and move
// it as they read, so one object serves one parse.
class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    Result<Document> document() {
        // Comes before the rest because later steps take character lengths from utf8_length
        // without handling a 0.
        if (auto bad = check_utf8(); !bad) return tl::unexpected(bad.error());
        Document doc;
        if (auto ok = attributes(doc.extensions); !ok) return tl::unexpected(ok.error());
        auto value = parse_value(0);
        if (!value) return tl::unexpected(value.error());
        if (auto ok = skip_ws(); !ok) return tl::unexpected(ok.error());
        if (!eof()) return error_here("trailing characters after the value");
        doc.value = std::move(*value);
        return doc;
    }

private:
    // A saved cursor for looking ahead. Index, line and column go back together, or later errors
    // would name the wrong place.
    struct Mark {
        std::size_t i, line, column;
    };

    std::string_view s_;
    std::size_t i_ = 0;
    std::size_t line_ = 1;
    std::size_t column_ = 1;

    bool eof() const { return i_ >= s_.size(); }
    // Past the end this answers '\0', which a NUL byte in the text would give too; where the two
    // must be told apart, eof() is asked as well.
    char peek(std::size_t ahead = 0) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0'; }
    bool starts_with(std::string_view word) const { return s_.substr(i_).starts_with(word); }
    Pos here() const { return {line_, column_}; }
    Mark mark() const { return {i_, line_, column_}; }
    void reset(const Mark& m) { i_ = m.i, line_ = m.line, column_ = m.column; }

    // Moves by bytes but counts columns in characters: continuation bytes of a UTF-8 sequence add
    // nothing, so a two-byte letter moves the column by one. Moving i_ in another way would lose
    // the line count.
    void advance(std::size_t n = 1) {
        for (std::size_t k = 0; k < n && i_ < s_.size(); ++k, ++i_) {
            const auto b = static_cast<unsigned char>(s_[i_]);
            if (b == '\n') {
                ++line_;
                column_ = 1;
            } else if ((b & 0xc0) != 0x80) {
                ++column_;
            }
        }
    }

    tl::unexpected<Error> error_at(Pos pos, std::string message) const {
        return tl::unexpected(Error{pos, std::move(message)});
    }
    tl::unexpected<Error> error_here(std::string message) const { return error_at(here(), std::move(message)); }

    // Does not move the cursor, so the error stands at the character that was found, or at the end
    // of the text.
    tl::unexpected<Error> expected(std::string_view what) const {
        if (eof()) return error_here(fmt::format("unexpected end of text, expected {}", what));
        return error_here(fmt::format("expected {}, found {}", what, quoted_char(s_, i_)));
    }

    // Scans with its own index and leaves the cursor at the start when the text is valid. At a bad
    // byte the cursor is moved there once, to work out the line and column for the error.
    Result<void> check_utf8() {
        std::size_t i = 0;
        while (i < s_.size()) {
            const std::size_t len = utf8_length(s_, i);
            if (len == 0) {
                advance(i - i_);
                return error_here("the text is not valid UTF-8");
            }
            i += len;
        }
        return {};
    }

    // Skips spaces and comments; the one way to fail is a block comment that is not closed.
    Result<void> skip_ws() {
        for (;;) {
            const char c = peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                advance();
            } else if (c == '/' && peek(1) == '/') {
                // Stops before the newline, which the next round skips as space.
                while (!eof() && peek() != '\n')
                    advance();
            } else if (c == '/' && peek(1) == '*') {
                // Kept so that the error points at the comment's opening rather than at the end of
                // the text.
                const Pos start = here();
                advance(2);
                int open = 1;  // block comments nest
                while (open > 0) {
                    if (eof()) return error_at(start, "unclosed block comment");
                    if (peek() == '/' && peek(1) == '*') {
                        ++open;
                        advance(2);
                    } else if (peek() == '*' && peek(1) == '/') {
                        --open;
                        advance(2);
                    } else {
                        advance();
                    }
                }
            } else {
                return {};
            }
        }
    }

    // Skips space, then takes `c` if it is next. False is no error, but the skipped space stays
    // consumed, so the cursor then stands on the next character that counts.
    Result<bool> eat(char c) {
        if (auto ok = skip_ws(); !ok) return tl::unexpected(ok.error());
        if (peek() != c || eof()) return false;
        advance();
        return true;
    }

    // As eat(), but a missing character is an error, placed after the skipped space.
    Result<void> expect(char c) {
        auto got = eat(c);
        if (!got) return tl::unexpected(got.error());
        if (!*got) return expected(fmt::format("`{}`", c));
        return {};
    }

    // `#![enable(name, ...)]` lines before the value.
    Result<void> attributes(Extensions& ext) {
        for (;;) {
            if (auto ok = skip_ws(); !ok) return ok;
            // No value begins with `#`, so one here must open an attribute; otherwise the value
            // follows and the loop ends.
            if (!starts_with("#")) return {};
            if (!starts_with("#!")) return expected("`#![enable(...)]`");
            advance(2);
            if (auto ok = expect('['); !ok) return ok;
            if (auto ok = skip_ws(); !ok) return ok;
            if (ident_here() != "enable") return expected("`enable`");
            advance(6);
            if (auto ok = expect('('); !ok) return ok;
            // Takes an empty list and a trailing comma, as the closing parenthesis is tried before
            // each name.
            for (;;) {
                auto close = eat(')');
                if (!close) return tl::unexpected(close.error());
                if (*close) break;
                // eat() has already skipped the space, so this is the name's own place.
                const Pos at = here();
                const std::string_view name = ident_here();
                if (name.empty()) return expected("an extension name");
                if (name == "unwrap_newtypes")
                    ext.unwrap_newtypes = true;
                else if (name == "implicit_some")
                    ext.implicit_some = true;
                else if (name == "unwrap_variant_newtypes")
                    ext.unwrap_variant_newtypes = true;
                else
                    return error_at(at, fmt::format("unknown extension `{}`", name));
                advance(name.size());
                auto comma = eat(',');
                if (!comma) return tl::unexpected(comma.error());
                if (!*comma) {
                    if (auto ok = expect(')'); !ok) return ok;
                    break;
                }
            }
            if (auto ok = expect(']'); !ok) return ok;
        }
    }

    // The plain identifier at the cursor, not consumed; empty when none.
    std::string_view ident_here() const {
        if (!is_ident_start(peek()) || eof()) return {};
        std::size_t n = 1;
        while (i_ + n < s_.size() && is_ident_char(s_[i_ + n]))
            ++n;
        return s_.substr(i_, n);
    }

    // An identifier, plain or raw (`r#name`), consumed; empty when none.
    std::string identifier() {
        // The third character separates a raw name from a raw string: in `r#"a"#` a quote follows
        // the `#`, so this branch is not taken. A raw name may also begin with a digit, which a
        // plain one may not.
        if (peek() == 'r' && peek(1) == '#' && is_raw_ident_char(peek(2))) {
            advance(2);
            std::size_t n = 0;
            while (i_ + n < s_.size() && is_raw_ident_char(s_[i_ + n]))
                ++n;
            std::string name(s_.substr(i_, n));
            advance(n);
            return name;
        }
        std::string name(ident_here());
        advance(name.size());
        return name;
    }

    // Bounds the recursion, and so the stack that nested text can use. The outermost bracket is
    // level 1; level 128 still passes and 129 is refused.
    Result<void> enter(int depth, Pos at) const {
        if (depth > max_depth) return error_at(at, fmt::format("nesting deeper than {} levels", max_depth));
        return {};
    }

    // Reads one value of whatever kind, with `depth` counting the levels around it; readers that
    // open a level get `depth + 1`.
    Result<Value> parse_value(int depth) {
        if (auto ok = skip_ws(); !ok) return tl::unexpected(ok.error());
        const Pos at = here();
        const char c = peek();
        if (eof()) return expected("a value");
        Result<Value> out = tl::unexpected(Error{});
        // The order matters: raw strings are tested before names, since both can start with `r`,
        // and a point starts a number only when a digit follows.
        if (c == '[')
            out = list(depth + 1);
        else if (c == '{')
            out = map(depth + 1);
        else if (c == '(')
            out = parens(depth + 1, {}, at);
        else if (c == '"')
            out = string();
        else if (c == '\'')
            out = character();
        else if (c == 'r' && (peek(1) == '"' || (peek(1) == '#' && !is_raw_ident_char(peek(2)))))
            out = raw_string();
        else if (c == '+' || c == '-' || is_digit(c) || (c == '.' && is_digit(peek(1))))
            out = number();
        else if (is_ident_start(c))
            out = named(depth, at);
        else
            return expected("a value");
        // The one place where a value gets its position: the readers above return it without one,
        // and nested values got theirs from their own call.
        if (out) out->pos = at;
        return out;
    }

    // The cursor is on the bracket, and the depth is checked before stepping over it so that the
    // error points at it.
    Result<Value> list(int depth) {
        if (auto ok = enter(depth, here()); !ok) return tl::unexpected(ok.error());
        advance();
        Value v = Value::list({});
        auto items = sequence(']', depth, v.items);
        if (!items) return tl::unexpected(items.error());
        return v;
    }

    // After an item: true after a comma (more may follow), false after
    // `close`.
    Result<bool> comma_or(char close) {
        auto comma = eat(',');
        if (!comma || *comma) return comma;
        auto closed = eat(close);
        if (!closed) return tl::unexpected(closed.error());
        if (!*closed) return expected(fmt::format("`,` or `{}`", close));
        return false;
    }

    // Values separated by commas, an optional trailing comma, then `close`.
    Result<void> sequence(char close, int depth, std::vector<Value>& out) {
        for (;;) {
            // Trying `close` before each item admits both an empty sequence and a trailing comma.
            // A comma alone, as in `[,]`, fails in parse_value.
            auto end = eat(close);
            if (!end) return tl::unexpected(end.error());
            if (*end) return {};
            auto item = parse_value(depth);
            if (!item) return tl::unexpected(item.error());
            out.push_back(std::move(*item));
            auto more = comma_or(close);
            if (!more) return tl::unexpected(more.error());
            if (!*more) return {};
        }
    }

    Result<Value> map(int depth) {
        if (auto ok = enter(depth, here()); !ok) return tl::unexpected(ok.error());
        advance();
        Value v = Value::map({});
        for (;;) {
            auto end = eat('}');
            if (!end) return tl::unexpected(end.error());
            if (*end) return v;
            // A key may be a value of whatever kind, not just a string. Entries are stored in text
            // order and equal keys are not merged.
            auto key = parse_value(depth);
            if (!key) return tl::unexpected(key.error());
            if (auto ok = expect(':'); !ok) return tl::unexpected(ok.error());
            auto value = parse_value(depth);
            if (!value) return tl::unexpected(value.error());
            v.entries.push_back(MapEntry{std::move(*key), std::move(*value)});
            auto more = comma_or('}');
            if (!more) return tl::unexpected(more.error());
            if (!*more) return v;
        }
    }

    // After a `(`, with the record or variant name that stood before it:
    // a record when the first thing inside is `name:`, else a tuple.
    Result<Value> parens(int depth, std::string name, Pos at) {
        if (auto ok = enter(depth, at); !ok) return tl::unexpected(ok.error());
        advance();
        if (auto ok = skip_ws(); !ok) return tl::unexpected(ok.error());
        bool is_record = false;
        {
            // Looks ahead and then goes back, so both forms are read from their first item. `(x:
            // 1)` is a record, `(x, 1)` a tuple, and `()` holds no name and becomes an empty
            // tuple. A double colon does not count as a field's colon.
            const Mark before = mark();
            if (!identifier().empty()) {
                if (auto ok = skip_ws(); !ok) return tl::unexpected(ok.error());
                is_record = peek() == ':' && peek(1) != ':';
            }
            reset(before);
        }
        if (!is_record) {
            Value v = Value::tuple({}, std::move(name));
            auto items = sequence(')', depth, v.items);
            if (!items) return tl::unexpected(items.error());
            return v;
        }
        Value v = Value::record(std::move(name), {});
        for (;;) {
            // Reached again after a comma, so this also ends a record with a trailing comma.
            auto end = eat(')');
            if (!end) return tl::unexpected(end.error());
            if (*end) return v;
            Field field;
            field.pos = here();
            field.name = identifier();
            if (field.name.empty()) return expected("a field name");
            if (auto ok = expect(':'); !ok) return tl::unexpected(ok.error());
            auto value = parse_value(depth);
            if (!value) return tl::unexpected(value.error());
            field.value = std::move(*value);
            v.fields.push_back(std::move(field));
            auto more = comma_or(')');
            if (!more) return tl::unexpected(more.error());
            if (!*more) return v;
        }
    }

    // A value that begins with a name: a keyword, a bare variant, or a
    // named record, tuple or variant with its parentheses.
    Result<Value> named(int depth, Pos at) {
        // A raw name skips the keyword tests below, so `r#true` is an identifier and not a bool.
        const bool raw = peek() == 'r' && peek(1) == '#';
        std::string name = identifier();
        if (!raw) {
            if (name == "true" || name == "false") return Value::of_bool(name == "true");
            if (name == "inf" || name == "NaN") {
                Value v = Value::of_f64(float_of(name));
                v.text = name;
                return v;
            }
            if (name == "None") return Value::none();
        }
        // Space may stand between a name and its parenthesis. When none follows, the cursor goes
        // back to just behind the name, where the error for a bare `Some` belongs.
        const Mark after = mark();
        if (auto ok = skip_ws(); !ok) return tl::unexpected(ok.error());
        if (peek() != '(' || eof()) {
            reset(after);
            if (!raw && name == "Some") return expected("`(` after `Some`");
            return Value::of_ident(std::move(name));
        }
        if (!raw && name == "Some") {
            // `Some` counts as a level of its own, so a chain of them meets the nesting limit too.
            if (auto ok = enter(depth + 1, at); !ok) return tl::unexpected(ok.error());
            advance();
            auto inner = parse_value(depth + 1);
            if (!inner) return tl::unexpected(inner.error());
            // One trailing comma is allowed, so its presence does not matter; only a failure while
            // skipping space does.
            auto comma = eat(',');
            if (!comma) return tl::unexpected(comma.error());
            if (auto ok = expect(')'); !ok) return tl::unexpected(ok.error());
            return Value::some(std::move(*inner));
        }
        return parens(depth + 1, std::move(name), at);
    }

    Result<Value> number() {
        const Pos at = here();
        // Collects the number as it is kept for floats: a minus stays, a plus is dropped, and so
        // are underscores.
        std::string token;
        if (peek() == '+' || peek() == '-') {
            if (peek() == '-') token += '-';
            advance();
        }
        const std::string_view word = ident_here();
        // Compares the whole identifier, so `-infx` is not taken as `-inf` with something left
        // over. Without a sign these words are read by named().
        if (word == "inf" || word == "NaN") {
            advance(word.size());
            token += word;
            Value v = Value::of_f64(float_of(token));
            v.text = token;
            return v;
        }
        int radix = 10;
        if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'o' || peek(1) == 'b')) {
            radix = peek(1) == 'x' ? 16 : peek(1) == 'o' ? 8 : 2;
            advance(2);
        }
        if (radix != 10) {
            std::uint64_t magnitude = 0;
            bool any = false;
            for (;; advance()) {
                const char c = peek();
                // An underscore counts only after a first digit, so `0x_1` is refused.
                if (c == '_' && any) continue;
                const int d = hex_value(c);
                if (d < 0 || d >= radix || eof()) break;
                // Tests before multiplying, as the product could wrap round. For hex, fifteen `f`
                // give 2^60 - 1, which still has room for a sixteenth; a seventeenth is refused.
                if (magnitude > (UINT64_MAX - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(radix))
                    return error_at(at, "integer out of range");
                magnitude = magnitude * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
                any = true;
            }
            if (!any) return expected("a digit");
            return finish_integer(at, token == "-", magnitude);
        }
        std::string digits;
        // Adds a run of digits without its underscores and tells whether there was one. With the
        // parts below, `1_000.5E+3` becomes "1000.5e+3".
        auto run = [&] {
            bool any = false;
            while (is_digit(peek()) || (peek() == '_' && any)) {
                if (peek() != '_') digits += peek();
                any = true;
                advance();
            }
            return any;
        };
        const bool whole = run();
        bool is_float = false;
        // A point with digits on just one side is enough, as in `1.` or `.5`, but two points in a
        // row are left unread.
        if (peek() == '.' && !(peek(1) == '.')) {
            is_float = true;
            digits += '.';
            advance();
            const bool fraction = run();
            if (!whole && !fraction) return expected("a digit");
        } else if (!whole) {
            return expected("a number");
        }
        if (peek() == 'e' || peek() == 'E') {
            is_float = true;
            digits += 'e';
            advance();
            if (peek() == '+' || peek() == '-') {
                digits += peek();
                advance();
            }
            const std::size_t before = digits.size();
            run();
            if (digits.size() == before) return expected("a digit in the exponent");
        }
        // Without this `12abc` would be read as 12, and the rest reported as something less clear.
        if (is_ident_char(peek())) return error_here(fmt::format("unexpected {} after a number", quoted_char(s_, i_)));
        if (is_float) {
            token += digits;
            Value v = Value::of_f64(float_of(token));
            v.text = token;
            return v;
        }
        std::uint64_t magnitude = 0;
        for (char c : digits) {
            const auto d = static_cast<std::uint64_t>(c - '0');
            // The same test for base 10: 18446744073709551615 passes, and one more is refused,
            // because its last digit 6 lowers the limit to 1844674407370955160, one below the
            // magnitude so far.
            if (magnitude > (UINT64_MAX - d) / 10) return error_at(at, "integer out of range");
            magnitude = magnitude * 10 + d;
        }
        return finish_integer(at, token == "-", magnitude);
    }

    // Shared end of the decimal and the prefixed integers. The sign is kept apart from the
    // magnitude, so -9223372036854775808 passes, while `-0` becomes a plain 0.
    Result<Value> finish_integer(Pos at, bool negative, std::uint64_t magnitude) {
        // A negative value must fit i64.
        if (negative && magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1)
            return error_at(at, "integer out of range");
        // Also catches a digit that does not belong to the base: `0b12` stops at the 2 and fails
        // here.
        if (is_ident_char(peek())) return error_here(fmt::format("unexpected {} after a number", quoted_char(s_, i_)));
        Value v = Value::of_uint(magnitude);
        v.negative = negative && magnitude != 0;
        return v;
    }

    // One escape after the backslash, appended to `out`.
    // `at` is the backslash's place.
    Result<void> escape(std::string& out, Pos at) {
        // Remembered because the cursor has moved past the character by the time the last case
        // quotes it.
        const std::size_t start = i_;
        const char c = peek();
        if (eof()) return expected("an escape");
        advance();
        switch (c) {
        case '"': out += '"'; return {};
        case '\'': out += '\''; return {};
        case '\\': out += '\\'; return {};
        case '/': out += '/'; return {};
        case 'b': out += '\b'; return {};
        case 'f': out += '\f'; return {};
        case 'n': out += '\n'; return {};
        case 'r': out += '\r'; return {};
        case 't': out += '\t'; return {};
        case '0': out += '\0'; return {};
        case 'x': {
            // Two hex digits name a Latin-1 character, U+0000 to U+00FF.
            const int hi = hex_value(peek()), lo = hex_value(peek(1));
            if (hi < 0 || lo < 0) return error_at(at, "invalid escape: `\\x` takes two hex digits");
            advance(2);
            // For `\xe9` this is 14 * 16 + 9 = 233.
            zvk_core::append_utf8(out, static_cast<char32_t>(hi * 16 + lo));
            return {};
        }
        case 'u': {
            std::uint32_t code = 0;
            int count = 0;
            if (peek() == '{') {
                advance();
                // Stopping at six digits keeps the code within 32 bits; a seventh stands where the
                // brace must be and is refused.
                while (hex_value(peek()) >= 0 && count < 6) {
                    code = code * 16 + static_cast<std::uint32_t>(hex_value(peek()));
                    ++count;
                    advance();
                }
                if (count == 0 || peek() != '}')
                    return error_at(at, "invalid escape: `\\u{` takes 1 to 6 hex digits and `}`");
                advance();
            } else {
                for (; count < 4; ++count) {
                    if (hex_value(peek()) < 0) return error_at(at, "invalid escape: `\\u` takes four hex digits");
                    code = code * 16 + static_cast<std::uint32_t>(hex_value(peek()));
                    advance();
                }
            }
            // Each escape is judged alone, so a character written as two surrogate escapes is
            // refused at the first one.
            if (code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return error_at(at, fmt::format("invalid escape: {:x} is not a character", code));
            zvk_core::append_utf8(out, code);
            return {};
        }
        default: return error_at(at, fmt::format("invalid escape: {} after a backslash", quoted_char(s_, start)));
        }
    }

    // Errors for a missing end point at the opening quote. A line break inside the quotes is taken
    // as part of the text.
    Result<Value> string() {
        const Pos at = here();
        advance();
        std::string text;
        for (;;) {
            if (eof()) return error_at(at, "unterminated string");
            const char c = peek();
            if (c == '"') {
                advance();
                return Value::of_string(std::move(text));
            }
            if (c == '\\') {
                const Pos slash = here();
                advance();
                if (auto ok = escape(text, slash); !ok) return tl::unexpected(ok.error());
                continue;
            }
            // Copying byte by byte keeps longer characters whole: in UTF-8 their bytes are all
            // 0x80 or above and cannot be mistaken for a quote or a backslash.
            text += c;
            advance();
        }
    }

    Result<Value> raw_string() {
        const Pos at = here();
        advance();  // r
        std::size_t hashes = 0;
        while (peek() == '#') {
            ++hashes;
            advance();
        }
        if (peek() != '"') return expected("`\"`");
        advance();
        // The text ends at the first quote followed by as many hashes as stood before it, and
        // escapes are not read: `r##"a"#b"##` holds a"#b.
        const std::string close = "\"" + std::string(hashes, '#');
        const std::size_t end = s_.find(close, i_);
        if (end == std::string_view::npos) return error_at(at, "unterminated raw string");
        Value v = Value::of_string(std::string(s_.substr(i_, end - i_)));
        // Goes through advance() so that line breaks inside the string are counted.
        advance(end - i_ + close.size());
        return v;
    }

    Result<Value> character() {
        const Pos at = here();
        advance();
        std::string text;
        if (peek() == '\\') {
            const Pos slash = here();
            advance();
            if (auto ok = escape(text, slash); !ok) return tl::unexpected(ok.error());
        } else if (!eof() && peek() != '\'') {
            // Not 0 here, as the whole text was checked at the start.
            const std::size_t len = utf8_length(s_, i_);
            text = std::string(s_.substr(i_, len));
            advance(len);
        }
        // Refuses `''`, where nothing was read, and `'ab'`, where a second character stands in
        // place of the closing quote. An escaped NUL passes, because the text then holds one byte.
        if (text.empty() || peek() != '\'' || eof())
            return error_at(at, "expected one character between single quotes");
        advance();
        return Value::of_char(decode_at(text, 0, utf8_length(text, 0)));
    }
};

}  // namespace

// Each call makes its own parser, so no state passes from one text to the next.
Result<Document> parse(std::string_view text) { return Parser(text).document(); }

}  // namespace ron
