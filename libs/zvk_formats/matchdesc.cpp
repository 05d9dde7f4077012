/*
 * Turns the bytes of a match description into records, and those records into a `MatchDesc`. The
 * free `parse` walks the text line by line as a small state machine: a header opens a record, an
 * optional brace block fills it with fields, and a line that fits neither ends the parse with its
 * number. `from_records` then looks fields up by name, ignoring ASCII case and taking the first of
 * any repeats. It cannot fail: missing or unreadable values become defaults, so errors come from
 * the line syntax alone.
 */
#include "zvk_formats/matchdesc.hpp"

#include <charconv>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/text_scan.hpp"

namespace zvk_formats::matchdesc {

namespace {

std::string_view trim(std::string_view t) { return text_scan::trim(t, text_scan::regex_space); }

// An optional "+" and one or more ASCII digits that fit `T`.
template <class T>
std::optional<T> unsigned_decimal(std::string_view v) {
    // `from_chars` does not accept a plus sign, so one is dropped here; in "++1" the second then
    // fails the digit test.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    for (char c : v)
        if (c < '0' || c > '9') return std::nullopt;
    T out{};
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // A value too large for `T` is refused rather than clipped: "256" gives 256 as 32 bits but
    // nothing as 8 bits.
    if (ec != std::errc{} || end != v.data() + v.size()) return std::nullopt;
    return out;
}

// The pointer leads into `r`, so it holds only while the record lives unchanged.
const std::string* first_field(const Record& r, std::string_view key) {
    for (const auto& [k, v] : r.fields)
        if (zvk_core::eq_ignore_ascii_case(k, key)) return &v;
    return nullptr;
}

std::string field_or_empty(const Record& r, std::string_view key) {
    const std::string* v = first_field(r, key);
    return v ? *v : std::string();
}

template <class T>
std::optional<T> number_field(const Record& r, std::string_view key) {
    // Only the first match counts: if it does not read as a number, a later repeat of the key is
    // not tried.
    const std::string* v = first_field(r, key);
    return v ? unsigned_decimal<T>(*v) : std::nullopt;
}

util::Error bad_line(std::size_t number, std::string_view line) {
    return util::Error::msg(fmt::format("matchdesc line {}: {}", number, zvk_core::debug_str(line)));
}

}  // namespace

util::Result<std::vector<Record>> parse(std::span<const std::uint8_t> bytes) {
    const std::string text = util::latin1(bytes);
    std::vector<Record> records;
    // `in_block` is true between the braces; `open` is true while the newest header may still take
    // a block. Closing a block clears both, so a second "{" needs a new header.
    bool in_block = false, open = false;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view raw(text.data() + start, end - start);
        // For a last line without a line feed this passes the text's size, which ends the loop.
        start = end + 1;
        ++number;
        // A carriage return before the line feed is white space to the trim.
        const std::string_view line = trim(raw);
        if (line.empty()) continue;
        if (!in_block && line.size() >= 2 && line.front() == '<' && line.back() == '>') {
            records.push_back({std::string(trim(line.substr(1, line.size() - 2))), {}});
            open = true;
        } else if (line == "{" && !in_block && open) {
            in_block = true;
        } else if (line == "}" && in_block) {
            in_block = false;
            open = false;
        } else {
            const std::size_t eq = line.find('=');
            if (!in_block || eq == std::string_view::npos) return util::fail(bad_line(number, line));
            // `records.back()` exists here, because a block can begin only after a header was
            // pushed.
            records.back().fields.emplace_back(std::string(trim(line.substr(0, eq))),
                                               std::string(trim(line.substr(eq + 1))));
        }
    }
    if (in_block) return util::fail(util::Error::msg("matchdesc: unterminated block"));
    return records;
}

util::Result<MatchDesc> MatchDesc::parse(std::span<const std::uint8_t> bytes) {
    // The name is qualified because a plain `parse` would find this member instead of the free
    // function.
    return matchdesc::parse(bytes).map(from_records);
}

MatchDesc MatchDesc::from_records(const std::vector<Record>& records) {
    MatchDesc desc;
    for (const Record& r : records) {
        if (!zvk_core::eq_ignore_ascii_case(r.name, "MATCH_DESCRIPTION")) continue;
        // A key that is present but empty still replaces the default type.
        if (const std::string* type = first_field(r, "matchtype")) desc.match_type = *type;
        desc.match_subtype = number_field<std::uint32_t>(r, "matchsubtype");
        // The first such record decides even if it lacks both keys.
        break;
    }
    for (const Record& r : records) {
        if (zvk_core::eq_ignore_ascii_case(r.name, "player")) {
            desc.players.push_back({field_or_empty(r, "type"), number_field<std::uint8_t>(r, "team").value_or(0),
                                    number_field<std::uint32_t>(r, "subtypeindex")});
        } else if (zvk_core::eq_ignore_ascii_case(r.name, "ball")) {
            desc.balls.push_back(field_or_empty(r, "type"));
        }
    }
    return desc;
}

bool MatchDesc::is_challenge() const { return zvk_core::eq_ignore_ascii_case(match_type, "challenge"); }

}  // namespace zvk_formats::matchdesc
