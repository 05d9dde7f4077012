/*
 * Reads numbers and dot-separated identifier lists from the front of a string view and builds the
 * matching error texts. Both readers move the caller's view past what they accepted and leave it
 * untouched on failure, so calls can be chained over one view. The Place passed in selects the
 * wording of errors and, for pre-release identifiers, a stricter rule on zeros.
 */
#include "semver/pieces.hpp"

#include <fmt/format.h>

namespace semver {

std::string_view place_name(Place place) {
    switch (place) {
    case Place::Major: return "major version number";
    case Place::Minor: return "minor version number";
    case Place::Patch: return "patch version number";
    case Place::Pre: return "pre-release identifier";
    case Place::Build: return "build metadata";
    }
    return "version";
}

// Quotes a whole UTF-8 character, not just its first byte, so that messages stay valid text: a
// lead byte from 0xc0 means two bytes, from 0xe0 three, from 0xf0 four. `text` must not be empty,
// which is why callers test for the end of input first.
std::string first_char(std::string_view text) {
    std::size_t len = 1;
    const auto b = static_cast<unsigned char>(text[0]);
    if (b >= 0xf0)
        len = 4;
    else if (b >= 0xe0)
        len = 3;
    else if (b >= 0xc0)
        len = 2;
    return fmt::format("'{}'", text.substr(0, std::min(len, text.size())));
}

Error unexpected_end(Place place) {
    return Error{fmt::format("unexpected end of input while parsing {}", place_name(place))};
}

Error unexpected_char(Place place, std::string_view text) {
    return Error{fmt::format("unexpected character {} while parsing {}", first_char(text), place_name(place))};
}

Error unexpected_after(Place place, std::string_view text) {
    return Error{fmt::format("unexpected character {} after {}", first_char(text), place_name(place))};
}

Result<std::uint64_t> take_number(std::string_view& text, Place place) {
    std::size_t len = 0;
    std::uint64_t value = 0;
    while (len < text.size() && text[len] >= '0' && text[len] <= '9') {
        // A value still 0 after at least one digit means the number began with 0, so "0" passes
        // and "01" fails at its second digit.
        if (value == 0 && len > 0)
            return tl::unexpected(Error{fmt::format("invalid leading zero in {}", place_name(place))});
        const auto digit = static_cast<std::uint64_t>(text[len] - '0');
        // Tests before multiplying, so nothing wraps. With 1844674407370955161 read so far, a next
        // digit 5 gives exactly UINT64_MAX and passes, while 6 lowers the bound to
        // 1844674407370955160 and fails.
        if (value > (UINT64_MAX - digit) / 10)
            return tl::unexpected(
                Error{fmt::format("value of {} exceeds the largest 64-bit number", place_name(place))});
        value = value * 10 + digit;
        ++len;
    }
    if (len == 0) return tl::unexpected(text.empty() ? unexpected_end(place) : unexpected_char(place, text));
    text.remove_prefix(len);
    return value;
}

Result<std::string> take_identifiers(std::string_view& text, Place place) {
    std::size_t done = 0;  // accepted length, dots included
    for (;;) {
        std::size_t len = 0;
        bool word = false;
        while (done + len < text.size()) {
            const char c = text[done + len];
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-')
                word = true;
            else if (!(c >= '0' && c <= '9'))
                break;
            ++len;
        }
        const bool dot = done + len < text.size() && text[done + len] == '.';
        if (len == 0) {
            // Nothing read and no dot is not an error here; callers that have just consumed '-' or
            // '+' turn the empty result into one. A leading, doubled or trailing dot does fail.
            if (done == 0 && !dot) return std::string();
            return tl::unexpected(Error{fmt::format("empty identifier segment in {}", place_name(place))});
        }
        // "01" is refused as a pre-release identifier, while "0", "0a" and the build metadata
        // "007" pass.
        if (place == Place::Pre && len > 1 && !word && text[done] == '0')
            return tl::unexpected(Error{fmt::format("invalid leading zero in {}", place_name(place))});
        done += len;
        if (!dot) break;
        ++done;
    }
    std::string out(text.substr(0, done));
    text.remove_prefix(done);
    return out;
}

}  // namespace semver
