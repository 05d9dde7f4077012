/*
 * Turns the bytes of a formotion text into a `Database` in three passes: a UTF-8 check over the
 * whole input, a split into tokens, and a recursive-descent parse that ends with a check across
 * all entries. One `Tokens` object is handed by reference through the parsers, and its cursor is
 * their shared state: a block parser starts just after its tag word and leaves the cursor just
 * past its closing brace. The first failure is passed up unchanged and ends the parse. The `text`
 * functions go the other way and print parsed values in one fixed form.
 */
#include "zvk_formats/formotion.hpp"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "zvk_core/parse_float.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"

namespace zvk_formats::formotion {

namespace {

// Folds only A to Z, so the result does not depend on the locale, and bytes of multi-byte
// characters must match exactly.
bool same_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string quoted(std::string_view s) { return zvk_core::debug_str(s); }

Error error(std::string text) { return Error::msg(std::move(text)); }

// The first bad sequence in the wording of the usual UTF-8 decoder, or
// nothing for valid text.
std::optional<std::string> utf8_problem(std::span<const std::uint8_t> b) {
    // `i` stays on the lead byte of the current sequence until all of it has passed, because both
    // error texts report that index.
    std::size_t i = 0;
    const std::size_t n = b.size();
    while (i < n) {
        const std::uint8_t c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t width = 0;
        // `lo` and `hi` bound the second byte only. The narrowed ranges shut out overlong forms
        // (after E0 and F0), surrogates (after ED) and values above U+10FFFF (after F4).
        std::uint8_t lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) width = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            width = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            width = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        }
        const auto invalid = [&](std::size_t len) {
            return fmt::format("invalid utf-8 sequence of {} bytes from index {}", len, i);
        };
        // Width 0 means that no sequence can start with this byte: a stray continuation byte, C0,
        // C1, or F5 and above.
        if (width == 0) return invalid(1);
        for (std::size_t k = 1; k < width; ++k) {
            // Tested byte by byte, so input is called incomplete only if all the bytes before the
            // cut were good: E2 82 at the end is incomplete, while E2 41 is invalid.
            if (i + k >= n) return fmt::format("incomplete utf-8 byte sequence from index {}", i);
            const std::uint8_t d = b[i + k];
            const std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
            // `k` counts the good bytes before the bad one. For "x" F0 9F 98 "z" the z fails at k
            // = 3, giving 3 bytes from index 1.
            if (d < l || d > h) return invalid(k);
        }
        i += width;
    }
    return std::nullopt;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool is_single(char c) { return c == '=' || c == '{' || c == '}' || c == ';' || c == '>'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Takes an optional sign and decimal digits, and nothing else: an empty token, a lone sign, "1.5"
// and values outside 32 bits all give no value.
std::optional<std::int32_t> parse_int(std::string_view t) {
    std::size_t i = 0;
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        i = 1;
    }
    if (i == t.size()) return std::nullopt;
    std::int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (!is_digit(t[i])) return std::nullopt;
        v = v * 10 + (t[i] - '0');
        // The limit is the magnitude of the smallest int32, so that -2147483648 still gets
        // through. Stopping here on each digit also keeps `v` from overflowing on long digit
        // strings.
        if (v > 2147483648LL) return std::nullopt;
    }
    if (negative) v = -v;
    // Only +2147483648 can fail here, since the loop let that magnitude through for the negative
    // case.
    if (v > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(v);
}

void append_float(std::string& out, float v) { out += zvk_core::debug(v); }

template <std::size_t N>
void append_floats(std::string& out, const std::array<float, N>& v) {
    out += '[';
    for (std::size_t k = 0; k < N; ++k) {
        if (k) out += ", ";
        append_float(out, v[k]);
    }
    out += ']';
}

// Declared ahead because the definitions come in a second unnamed namespace, after the `Tokens`
// and `Database` members.
Result<Formotion> parse_formotion(Tokens& t);
Result<Waypoint> parse_waypoint(Tokens& t);
Result<TransferList> parse_transfer_list(Tokens& t);
Result<void> check(const Database& db);

}  // namespace

// The tokens are views into `text`, so the characters must outlive this object. '<' is not a
// single-character token and stays joined to its word: "<WAYPOINT>{" gives "<WAYPOINT", ">" and
// "{". Quotes and colons have no special meaning and are ordinary word characters.
Tokens::Tokens(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (is_space(text[i])) {
            ++i;
            continue;
        }
        if (is_single(text[i])) {
            list.push_back(text.substr(i, 1));
            ++i;
            continue;
        }
        // The character at `start` is neither space nor single, so the scan takes at least one
        // character and no token is empty.
        const std::size_t start = i;
        while (i < text.size() && !is_space(text[i]) && !is_single(text[i])) ++i;
        list.push_back(text.substr(start, i - start));
    }
}

Result<std::string_view> Tokens::next() {
    if (cursor >= list.size()) {
        // Moves on even at the end, so the cursor can exceed the list size. Code that tests it
        // must compare with `<`, not `!=`.
        ++cursor;
        return fail(error("unexpected end of file"));
    }
    return list[cursor++];
}

Result<std::int32_t> Tokens::read_int() {
    auto tok = next();
    if (!tok) return fail(tok.error());
    const auto v = parse_int(*tok);
    if (!v) return fail(error(fmt::format("not an integer: {}", quoted(*tok))));
    return *v;
}

Result<float> Tokens::read_float() {
    auto tok = next();
    if (!tok) return fail(tok.error());
    const auto v = zvk_core::parse_f32(*tok);
    if (!v) return fail(error(fmt::format("not a number: {}", quoted(*tok))));
    return *v;
}

// Works on whole tokens, so `c` has to be one of the single characters to match reliably; a longer
// word that starts with `c` fails.
Result<void> Tokens::expect(char c) {
    auto tok = next();
    if (!tok) return fail(tok.error());
    if (tok->size() != 1 || (*tok)[0] != c)
        return fail(error(fmt::format("expected {}, found {}", quoted(std::string_view(&c, 1)), quoted(*tok))));
    return {};
}

Result<Tokens::Key> Tokens::key() {
    // A tag is only peeked at. The caller must step over it before parsing its block, or the next
    // call would return the same tag again.
    if (cursor < list.size() && !list[cursor].empty() && list[cursor][0] == '<')
        return Key{Key::Kind::Tag, upper(list[cursor])};
    auto tok = next();
    if (!tok) return fail(tok.error());
    if (*tok == "}") return Key{Key::Kind::End, {}};
    std::string word = zvk_core::ascii_lower(*tok);
    // The '=' belongs to the key, so after a Key result the cursor is on the first value token.
    if (auto e = expect('='); !e) return fail(e.error());
    return Key{Key::Kind::Key, std::move(word)};
}

// The state number is turned into its word and compared folded, as lists keep the spelling of the
// input. If a state has several lists, the earliest in the text wins. The pointer refers into
// `lists` and is good only while that vector is unchanged.
const TransferList* Database::list(std::size_t state) const {
    if (state >= state_words.size()) return nullptr;
    for (const TransferList& l : lists)
        if (same_folded(l.state, state_words[state])) return &l;
    return nullptr;
}

const Formotion* Database::formotion(std::string_view name) const {
    for (const Formotion& f : formotions)
        if (same_folded(f.name, name)) return &f;
    return nullptr;
}

namespace {

// Keys may come in any order, a repeated key overwrites the earlier value, and a missing key keeps
// its zero default. Unlike in a formotion, each value here must be closed by ';'.
Result<Waypoint> parse_waypoint(Tokens& t) {
    if (auto e = t.expect('>'); !e) return fail(e.error());
    if (auto e = t.expect('{'); !e) return fail(e.error());
    Waypoint w;
    for (;;) {
        auto key = t.key();
        if (!key) return fail(key.error());
        if (key->kind == Tokens::Key::Kind::End) return w;
        if (key->kind == Tokens::Key::Kind::Tag)
            return fail(error(fmt::format("unknown waypoint key {}", quoted(key->word))));
        const std::string& k = key->word;
        // Stops at the first bad number. The error goes through `read`, so one test after the
        // chain serves all the float keys.
        const auto floats = [&](float* out, int count) -> Result<void> {
            for (int i = 0; i < count; ++i) {
                auto v = t.read_float();
                if (!v) return fail(v.error());
                out[i] = *v;
            }
            return {};
        };
        Result<void> read;
        if (k == "time") read = floats(&w.time, 1);
        else if (k == "pos") read = floats(w.pos.data(), 3);
        else if (k == "vel") read = floats(w.vel.data(), 3);
        else if (k == "heading") read = floats(w.heading.data(), 3);
        else if (k == "flags") {
            auto v = t.read_int();
            if (!v) return fail(v.error());
            // Flags are read as signed and then reinterpreted, so -1 becomes 4294967295 with all
            // bits set.
            w.flags = static_cast<std::uint32_t>(*v);
        } else {
            return fail(error(fmt::format("unknown waypoint key {}", quoted(k))));
        }
        if (!read) return fail(read.error());
        if (auto e = t.expect(';'); !e) return fail(e.error());
    }
}

// Values here have no closing ';'. One placed after a value would be taken as the next key:
// "timesteps = 3 ; }" fails because '=' is expected where '}' stands.
Result<Formotion> parse_formotion(Tokens& t) {
    if (auto e = t.expect('>'); !e) return fail(e.error());
    if (auto e = t.expect('{'); !e) return fail(e.error());
    Formotion f;
    for (;;) {
        auto key = t.key();
        if (!key) return fail(key.error());
        if (key->kind == Tokens::Key::Kind::End) return f;
        const std::string& k = key->word;
        if (key->kind == Tokens::Key::Kind::Tag) {
            if (k != "<WAYPOINT") return fail(error(fmt::format("unknown formotion key {}", quoted(k))));
            // `key` left the cursor on the tag, while `parse_waypoint` expects to start at the '>'
            // after it.
            ++t.cursor;  // the tag itself
            auto w = parse_waypoint(t);
            if (!w) return fail(w.error());
            f.waypoints.push_back(*w);
            continue;
        }
        // These two take the next token as it is. Only the exact spelling NULL clears the partner;
        // "null" is stored as a name.
        if (k == "name" || k == "ppartner") {
            auto tok = t.next();
            if (!tok) return fail(tok.error());
            if (k == "name") f.name = std::string(*tok);
            else if (*tok == "NULL") f.ppartner.reset();
            else f.ppartner = std::string(*tok);
            continue;
        }
        // Stays null for "flags" alone, which needs the unsigned conversion below instead of a
        // plain store.
        std::int32_t* target = nullptr;
        if (k == "timesteps") target = &f.timesteps;
        else if (k == "defend") target = &f.defend;
        else if (k == "lpair") target = &f.lpair;
        else if (k != "flags") return fail(error(fmt::format("unknown formotion key {}", quoted(k))));
        auto v = t.read_int();
        if (!v) return fail(v.error());
        if (target) *target = *v;
        else f.flags = static_cast<std::uint32_t>(*v);
    }
}

Result<TransferList> parse_transfer_list(Tokens& t) {
    if (auto e = t.expect('='); !e) return fail(e.error());
    auto state = t.next();
    if (!state) return fail(state.error());
    // The prefix is case sensitive, although the state word after it is compared folded:
    // "eFT_free" is accepted and "eft_Free" is not.
    if (state->substr(0, 4) != "eFT_") return fail(error(fmt::format("bad state {}", quoted(*state))));
    const std::string_view word = state->substr(4);
    bool known = false;
    // The longest state word has 14 letters, so the length limit only saves comparisons that could
    // not match.
    if (word.size() <= 15)
        for (std::string_view s : state_words) known = known || same_folded(word, s);
    if (!known) return fail(error(fmt::format("unknown state {}", quoted(word))));
    if (auto e = t.expect('>'); !e) return fail(e.error());
    if (auto e = t.expect('{'); !e) return fail(e.error());
    auto key = t.key();
    if (!key) return fail(key.error());
    if (key->kind != Tokens::Key::Kind::Key || key->word != "formotions")
        return fail(error("transfer list without formotions"));
    TransferList list;
    list.state = std::string(word);
    for (;;) {
        auto name = t.next();
        if (!name) return fail(name.error());
        // The word NULL ends the list, not the brace, so "formotions = NULL" is how an empty list
        // is written. NULL itself is not stored.
        if (*name == "NULL") break;
        list.formotions.emplace_back(*name);
    }
    if (auto e = t.expect('}'); !e) return fail(e.error());
    return list;
}

// Runs after the whole text has been read, so a transfer list may name a formotion that is defined
// further down.
Result<void> check(const Database& db) {
    // Names ASCII case folded, as `same_folded` compares them.
    std::unordered_set<std::string> names;
    names.reserve(db.formotions.size());
    for (const Formotion& f : db.formotions) {
        if (!names.insert(zvk_core::ascii_lower(f.name)).second)
            return fail(error(fmt::format("formotion {} twice", f.name)));
        const auto& w = f.waypoints;
        // Together with the loop below this puts all times in the range above 0 up to 1, strictly
        // rising. Testing only the ends is enough because of that rise. The empty test must come
        // first, as `front` and `back` need an element. A NaN time fails too, since comparisons
        // with it are false.
        bool ok = !w.empty() && w.front().time > 0.0f && w.back().time <= 1.0f;
        for (std::size_t k = 1; ok && k < w.size(); ++k) ok = w[k].time > w[k - 1].time;
        if (!ok) {
            std::string times = "[";
            for (std::size_t k = 0; k < w.size(); ++k) {
                if (k) times += ", ";
                append_float(times, w[k].time);
            }
            times += ']';
            return fail(error(fmt::format("formotion {}: waypoint times {}", f.name, times)));
        }
    }
    for (const TransferList& l : db.lists)
        for (const std::string& name : l.formotions)
            if (!names.contains(zvk_core::ascii_lower(name)))
                return fail(error(fmt::format("transfer list {} names unknown formotion {}", l.state, name)));
    return {};
}

}  // namespace

// The tokens point into `bytes`, but what ends up in the database is copied into its own strings,
// so the result may outlive the input. Text without tokens gives an empty database with version 0.
Result<Database> parse(std::span<const std::uint8_t> bytes) {
    if (auto problem = utf8_problem(bytes)) return fail(error("not text: " + *problem));
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Tokens t(text);
    Database db;
    while (t.cursor < t.list.size()) {
        // The cursor moves past the tag here, as the block parsers require. Upper-casing makes
        // tags case insensitive, and it shows in the error: "junk" is reported as "JUNK".
        const std::string tag = upper(t.list[t.cursor++]);
        if (tag == "<VERSION") {
            if (auto e = t.expect('='); !e) return fail(e.error());
            auto v = t.read_int();
            if (!v) return fail(v.error());
            if (auto e = t.expect('>'); !e) return fail(e.error());
            // A later version tag replaces an earlier one.
            db.version = *v;
        } else if (tag == "<TRANSFERLIST") {
            auto l = parse_transfer_list(t);
            if (!l) return fail(l.error());
            db.lists.push_back(std::move(*l));
        } else if (tag == "<FORMOTION") {
            auto f = parse_formotion(t);
            if (!f) return fail(f.error());
            db.formotions.push_back(std::move(*f));
        } else {
            return fail(error(fmt::format("unexpected {}", quoted(tag))));
        }
    }
    if (auto e = check(db); !e) return fail(e.error());
    return db;
}

std::string text(const Waypoint& w) {
    std::string out = "Waypoint { time: ";
    append_float(out, w.time);
    out += ", pos: ";
    append_floats(out, w.pos);
    out += ", vel: ";
    append_floats(out, w.vel);
    out += ", heading: ";
    append_floats(out, w.heading);
    // In format strings "}}" prints a single brace.
    out += fmt::format(", flags: {} }}", w.flags);
    return out;
}

// Prints the fields in declaration order. The name and partner go through `quoted`, so a quote
// inside a name comes out escaped, and a missing partner prints as None.
std::string text(const Formotion& f) {
    std::string out = fmt::format("Formotion {{ name: {}, flags: {}, timesteps: {}, ppartner: ", quoted(f.name), f.flags,
                                  f.timesteps);
    out += f.ppartner ? "Some(" + quoted(*f.ppartner) + ")" : std::string("None");
    out += fmt::format(", defend: {}, lpair: {}, waypoints: [", f.defend, f.lpair);
    for (std::size_t k = 0; k < f.waypoints.size(); ++k) {
        if (k) out += ", ";
        out += text(f.waypoints[k]);
    }
    out += "] }";
    return out;
}

}  // namespace zvk_formats::formotion
