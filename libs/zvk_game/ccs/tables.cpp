/*
 * Reads the script that says which cutscenes and characters belong to a match, and answers
 * questions about it. parse builds the tables line by line; find then picks the record for a
 * match, and that record's fields lead on through the referee, character and item tables. Codes
 * are matched without regard to letter case in the table lookups, and something not found comes
 * back as an empty optional.
 */
#include "zvk_game/ccs/tables.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_core/utf8_decode.hpp"
#include "zvk_formats/text_defs.hpp"

namespace zvk_game::ccs {
namespace {

using zvk_core::ascii_lower;
using zvk_core::eq_ignore_ascii_case;

std::optional<std::string> non_empty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// The first field and the field count of each event.
constexpr std::array<std::pair<std::size_t, std::size_t>, 5> kEventFields{{{9, 1}, {10, 1}, {11, 2}, {13, 4}, {17, 2}}};

// Only the folder is lowered, so names in the table must be written in lower case.
std::string lookup(std::string_view folder, std::span<const std::pair<std::string_view, std::string_view>> table,
                   std::string_view otherwise) {
    const std::string key = ascii_lower(folder);
    for (const auto& [name, code] : table)
        if (key == name) return std::string(code);
    return std::string(otherwise);
}

}  // namespace

// Splits on white space, except inside quotes. The text a "b c" "" gives three arguments: a, b c
// and an empty one, so an empty pair of quotes keeps the later arguments in place.
std::vector<std::string> split_arguments(std::string_view rest) {
    const std::string_view text = zvk_core::trim_white_space(rest);
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t next = pos;
        // Decodes a whole character at a time, so white space beyond ASCII separates words too and
        // no character is cut in half.
        if (zvk_core::is_white_space(zvk_core::decode_utf8(text, next))) {
            pos = next;
            continue;
        }
        if (text[pos] == '"') {
            const std::size_t close = text.find('"', pos + 1);
            // A quote that is never closed takes the rest of the line.
            const std::size_t end = close == std::string_view::npos ? text.size() : close;
            out.emplace_back(zvk_core::trim_white_space(text.substr(pos + 1, end - pos - 1)));
            pos = close == std::string_view::npos ? text.size() : close + 1;
            continue;
        }
        // A quote in the middle of a word does not open a quoted argument; it stays part of the
        // word.
        const std::size_t start = pos;
        while (pos < text.size()) {
            std::size_t after = pos;
            if (zvk_core::is_white_space(zvk_core::decode_utf8(text, after))) break;
            pos = after;
        }
        out.emplace_back(text.substr(start, pos - start));
    }
    return out;
}

// Works through the commands in order, because a match record is checked against the items added
// so far. Unknown commands are passed over.
Tables Tables::parse(std::string_view text) {
    Tables t;
    for (const auto& line : zvk_formats::text_defs::parse_cli(text)) {
        const std::string command = ascii_lower(line.name);
        const auto args = split_arguments(line.args.value_or(""));
        // Missing arguments read as empty strings, so short lines are still stored.
        const auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
        if (command == "ccs.addccsitem") {
            t.items.push_back({arg(0), arg(1), arg(2)});
        } else if (command == "ccs.addccscharacteritem") {
            t.characters.push_back({arg(0), arg(1), arg(2)});
        } else if (command == "ccs.addccsrefereeitem") {
            t.referees.push_back({arg(0), arg(1)});
        } else if (command == "ccs.addccscmatchitem") {
            Record r;
            for (std::size_t i = 0; i < r.fields.size(); ++i) r.fields[i] = arg(i);
            // The first four fields are the record's key. A later record with the same key is
            // dropped, so the first one stands.
            const bool repeated = std::any_of(t.records.begin(), t.records.end(), [&](const Record& o) {
                for (std::size_t i = 0; i < 4; ++i)
                    if (!eq_ignore_ascii_case(o.fields[i], r.fields[i])) return false;
                return true;
            });
            // From field 9 on, each filled field must name an item that is already in the table,
            // or the whole record is dropped. Item lines therefore have to come before the records
            // that use them.
            const bool unknown_item = std::any_of(r.fields.begin() + 9, r.fields.end(), [&](const std::string& key) {
                return !key.empty() && std::none_of(t.items.begin(), t.items.end(), [&](const Item& item) {
                    return eq_ignore_ascii_case(item.key, key);
                });
            });
            if (!repeated && !unknown_item) t.records.push_back(std::move(r));
        } else if (command == "ccs.clearalltables") {
            // Empties the items as well, so records after this line need their items added again.
            t = Tables{};
        }
    }
    return t;
}

// An unreadable file is printed and gives no tables. Once read, the text is always parsed, with
// invalid UTF-8 replaced.
std::optional<Tables> Tables::load(const zvk_assets::vfs::Vfs& vfs) {
    auto bytes = vfs.read(kPath);
    if (!bytes) {
        fmt::print(stderr, "{}: {}\n", kPath, bytes.error().text());
        return std::nullopt;
    }
    return parse(zvk_core::utf8_lossy(bytes->view()));
}

// Returns the first record that fits, so a record of "*" fields hides the more exact ones after
// it. The star counts only in the record, not in the arguments.
std::optional<std::size_t> Tables::find(std::string_view kind, std::string_view team0, std::string_view team1,
                                        std::string_view location) const {
    const std::array<std::string_view, 4> keys{kind, team0, team1, location};
    for (std::size_t r = 0; r < records.size(); ++r) {
        bool all = true;
        for (std::size_t i = 0; i < 4 && all; ++i)
            all = records[r].fields[i] == "*" || eq_ignore_ascii_case(records[r].fields[i], keys[i]);
        if (all) return r;
    }
    return std::nullopt;
}

std::optional<std::string> Tables::model(std::string_view code) const {
    std::string_view key = code;
    // These two codes borrow the entry of another character.
    if (eq_ignore_ascii_case(code, "KV1")) key = "ZR1";
    if (eq_ignore_ascii_case(code, "KV2")) key = "ZR2";
    for (const Character& c : characters) {
        // The first entry with the code decides; if its model is "na", later entries are not
        // tried.
        if (!eq_ignore_ascii_case(c.code, key)) continue;
        if (eq_ignore_ascii_case(c.model, "na")) return std::nullopt;
        return c.model;
    }
    return std::nullopt;
}

// Fields 4 to 8 hold the codes. The referee goes through one more table, from referee code to
// character code, before the model is looked up.
cutscene::Cast Tables::cast(const Record& record) const {
    cutscene::Cast cast;
    for (const Referee& r : referees)
        if (eq_ignore_ascii_case(r.code, record.fields[4])) {
            cast.referee = model(r.character);
            break;
        }
    cast.commentators = {model(record.fields[5]), model(record.fields[6])};
    cast.supporters = {model(record.fields[7]), model(record.fields[8])};
    return cast;
}

std::optional<std::string> Tables::cutscene(std::string_view key) const {
    for (const Item& item : items)
        if (eq_ignore_ascii_case(item.key, key)) return item.cutscene;
    return std::nullopt;
}

// Picks one of the fields kept for an event: event 3 has the four from 13 to 16. The choice runs
// over the first d fields, so the filled ones must stand together at the front. The caller keeps
// state between calls, and the same state gives the same picks.
std::optional<std::string> Record::pick(std::uint32_t event, std::uint32_t& state) const {
    if (event >= kEventFields.size()) return std::nullopt;
    const auto [first, count] = kEventFields[event];
    const auto d = static_cast<std::size_t>(
        std::count_if(fields.begin() + first, fields.begin() + first + count, [](const auto& f) { return !f.empty(); }));
    std::size_t j = 0;
    // With a single choice no number is drawn and state does not move.
    if (d >= 2) {
        // Unsigned arithmetic wraps by design. From state 0 the new state is 2531011, and its bits
        // above 16 give r = 38.
        state = state * 214013u + 2531011u;
        const std::uint32_t r = (state >> 16) & 32767u;
        // With d = 4, r = 38 gives 0 and r = 16384 gives 2.
        j = static_cast<std::size_t>(static_cast<double>(d) * static_cast<double>(r) * (1.0 / 32767.0));
    }
    // The largest r, 32767, can scale to d itself, so the index is held to d - 1. With no filled
    // field it reads the first one, which is empty and gives nothing.
    return non_empty(fields[first + std::min(j, d == 0 ? 0 : d - 1)]);
}

// Teams in the list take field 18 and the others field 17. The code must match in letter case, as
// team_code returns it.
std::optional<std::string> Record::outro(std::string_view code) const {
    static constexpr std::array<std::string_view, 6> kSecond{"FRA", "ENG", "DVW", "NDK", "PGV", "SPA"};
    const bool second = std::find(kSecond.begin(), kSecond.end(), code) != kSecond.end();
    if (second && (!fields[17].empty() || !fields[18].empty())) return non_empty(fields[18]);
    return non_empty(fields[17]);
}

// An unknown folder gives an empty code.
std::string team_code(std::string_view folder) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTeams{{
        {"aus", "AUS"}, {"usa", "USA"}, {"carrow", "CWR"}, {"japan", "JPN"}, {"pelgr", "PGV"},
        {"vask", "VSK"}, {"spain", "SPA"}, {"france", "FRA"}, {"dunwhis", "DVW"}, {"nordic", "NDK"},
        {"england", "ENG"}, {"germany", "GER"}, {"bulgaria", "BUL"}, {"tamsworn", "TMW"},
    }};
    return lookup(folder, kTeams, "");
}

// Unlike team_code, an unknown folder gives a filled code, "XXX", which still matches a record
// whose location is "*".
std::string location_of_folder(std::string_view folder) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kPlaces{{
        {"usa", "USA"}, {"aus", "AUS"}, {"japan", "JPN"}, {"spain", "SPA"}, {"france", "FRA"}, {"nordic", "NDK"},
        {"brk_sum", "BKZ"}, {"brk_win", "BKX"}, {"england", "ENG"}, {"germany", "GER"}, {"bulgaria", "BUL"},
    }};
    return lookup(folder, kPlaces, "XXX");
}

}  // namespace zvk_game::ccs
