/*
 * Parses the screen list into `Screen` records. The bytes are first split into words, and a single
 * cursor then moves over them: the main loop takes a name and its braces, and hands the inside of
 * a load set or layer block to a reader that appends to the same screen. Parsing stops at the
 * first error, with no partial list returned. Screens must differ in name hash, and the list must
 * end with the EOF word.
 */
#include "zvk_formats/screens.hpp"

#include <unordered_map>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_formats/util.hpp"

namespace zvk_formats::flow {
namespace {

using zvk_core::eq_ignore_ascii_case;
using zvk_core::fail;

// Fixed byte ranges, independent of the locale; bytes from 0x80 up are never space.
bool is_space(std::uint8_t b) { return b == 0x20 || (b >= 0x09 && b <= 0x0D); }

constexpr const char* kEndsEarly = "Screens.lst ends before EOF";

// The words of the list with a cursor; running out is the one common error.
struct Words {
    std::vector<std::string> words;
    // Index of the next word to take; it never passes words.size().
    std::size_t at = 0;

    bool done() const { return at >= words.size(); }
    // The pointer stays valid while later words are taken, because the vector is not changed after
    // construction.
    const std::string* next() { return done() ? nullptr : &words[at++]; }
    const std::string* peek() const { return done() ? nullptr : &words[at]; }
};

NamedHash named(std::string word) {
    // The hash must be taken before the word is moved away.
    const auto hash = name_hash(word);
    return {std::move(word), hash};
}

// The block after "loadsets" or "layers", once its "{" is taken.
bool read_load_sets(Words& in, Screen& screen) {
    // False means only that the words ran out. "@TeamSet" is stored as "TeamSet" and hashed
    // without the "@"; "@" alone gives an empty name.
    for (;;) {
        const std::string* w = in.next();
        if (!w) return false;
        if (*w == "}") return true;
        if (w->starts_with('@'))
            screen.load_set_variables.push_back(named(w->substr(1)));
        else
            screen.load_sets.push_back(named(*w));
    }
}

bool read_layers(Words& in, Screen& screen) {
    for (;;) {
        // Peeks, because "}" closes the block only where a new layer would start; otherwise this
        // word is the layer's number.
        const std::string* first = in.peek();
        if (!first) return false;
        if (*first == "}") {
            ++in.at;
            return true;
        }
        // Guards the reads of w[0] to w[3] below.
        if (in.words.size() - in.at < 4) return false;
        const std::string* w = &in.words[in.at];
        in.at += 4;
        // The file puts the number first: 3 "Back" menu_back.vso noreload becomes {"Back",
        // "menu_back.vso", 3, false}. An unknown fourth word is kept in other_words, and the layer
        // is still added.
        Layer layer{w[1], w[2], atol(w[0]), false};
        if (eq_ignore_ascii_case(w[3], "reload"))
            layer.reload = true;
        else if (!eq_ignore_ascii_case(w[3], "noreload"))
            screen.other_words.push_back(w[3]);
        screen.layers.push_back(std::move(layer));
    }
}

}  // namespace

std::vector<std::string> tokens(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> out;
    std::vector<std::uint8_t> word;
    // Kept apart from the word's length, since "" is a word with no bytes.
    bool present = false;
    bool quoted = false;
    for (auto b : bytes) {
        if (b == '"') {
            // A quote does not end a word, so x"y" gives xy. An unclosed quote runs to the end of
            // the input.
            quoted = !quoted;
            present = true;
        } else if (!quoted && is_space(b)) {
            if (present) out.push_back(util::latin1(word));
            word.clear();
            present = false;
        } else {
            word.push_back(b);
            present = true;
        }
    }
    if (present) out.push_back(util::latin1(word));
    return out;
}

std::int64_t atol(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_space(static_cast<std::uint8_t>(text[i]))) ++i;
    bool negative = false;
    // Takes one sign at most, and digits must follow directly: "- 5" gives 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Unsigned arithmetic wraps where a signed overflow would be undefined.
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    // Negation modulo 2^64 also handles the minimum: 2^63 stays 2^63 and converts to INT64_MIN.
    if (negative) value = 0 - value;
    return static_cast<std::int64_t>(value);
}

zvk_core::Result<std::vector<Screen>, std::string> parse_screens(std::span<const std::uint8_t> bytes) {
    Words in{tokens(bytes)};
    std::vector<Screen> screens;
    // Maps a name hash to the screen's index in `screens`.
    std::unordered_map<std::uint32_t, std::size_t> by_hash;
    for (;;) {
        const std::string* top = in.next();
        if (!top) return fail(std::string(kEndsEarly));
        // EOF ends the list only where a screen name could stand; inside braces it is an ordinary
        // word.
        if (eq_ignore_ascii_case(*top, "eof")) break;

        Screen screen;
        screen.name = *top;
        screen.hash = name_hash(screen.name);
        const std::string* open = in.next();
        if (!open) return fail(std::string(kEndsEarly));
        if (*open != "{") return fail(screen.name + ": expected {");
        for (bool closed = false; !closed;) {
            const std::string* w = in.next();
            if (!w) return fail(std::string(kEndsEarly));
            // Blocks may come in either order and repeat; their entries accumulate.
            const bool load_sets = eq_ignore_ascii_case(*w, "loadsets");
            if (load_sets || eq_ignore_ascii_case(*w, "layers")) {
                const std::string* brace = in.next();
                if (!brace) return fail(std::string(kEndsEarly));
                if (*brace != "{") return fail(screen.name + ": expected { after " + *w);
                if (!(load_sets ? read_load_sets(in, screen) : read_layers(in, screen)))
                    return fail(std::string(kEndsEarly));
            } else if (*w == "}") {
                closed = true;
            } else {
                screen.other_words.push_back(*w);
            }
        }
        // Must run before push_back, while size() is still the index this screen will get. On a
        // clash the entry keeps the earlier index, which supplies the first name in the message.
        const auto [earlier, fresh] = by_hash.emplace(screen.hash, screens.size());
        if (!fresh)
            return fail(fmt::format("screens {} and {} share a hash", zvk_core::debug_str(screens[earlier->second].name),
                                    zvk_core::debug_str(screen.name)));
        screens.push_back(std::move(screen));
    }
    if (!in.done()) return fail(fmt::format("{} tokens after EOF", in.words.size() - in.at));
    return screens;
}

}  // namespace zvk_formats::flow
