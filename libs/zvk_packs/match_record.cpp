/*
 * Turns a match into one line of compact text and back, and formats a clock time as UTC text.
 * `match_line` builds a value tree and has it written; `parse_match` parses the line, opens the
 * record and takes the fields out one group at a time, returning at the first group that fails.
 * The field names and the pair shapes are spelled out in both functions, so a change to one needs
 * the same change in the other. The date is computed with integer arithmetic, without the system's
 * calendar or time zone.
 */
#include "zvk_packs/match_record.hpp"

#include <fmt/format.h>

#include "ron/parse.hpp"
#include "ron/read.hpp"
#include "ron/write.hpp"
#include "zvk_packs/ron_fields.hpp"

namespace zvk_packs {
namespace {

struct Civil {
    std::int64_t year;
    unsigned month, day;
};

// Proleptic Gregorian date of a day count from 1970-01-01, through 400-year
// eras with March as the first month of the computing year.
Civil civil_from_days(std::int64_t days) {
    // Moves day 0 to 0000-03-01, so that a leap day falls at the end of the computing year. For
    // 2024-05-01, day 19844 becomes 739312.
    days += 719468;
    // Division truncates toward zero, so negative counts are shifted first to round down: -1 gives
    // era -1, not 0. 739312 gives era 5 and leaves `doe` at 8827, within 0 to 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    // The leap days are taken out before dividing by 365. For 8827 that is (8827 - 6) / 365 = 24;
    // for the last day of an era, 146096, it is 145999 / 365 = 399, so the year stays below 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Counted from March, five months in a row have 153 days, which gives the month without a
    // table. Day 61 of the year gives (305 + 2) / 153 = 2, which is May, and then day 61 - 61 + 1
    // = 1.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the computing year but belong to the next calendar year, hence
    // the added 1.
    const std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

ron::Value pair_value(ron::Value a, ron::Value b) { return ron::Value::tuple({std::move(a), std::move(b)}); }

// Takes a required field and insists on a tuple of exactly two. The result is a pointer and not a
// copy, so the parsed document has to stay alive while it is used.
ron::Result<const std::vector<ron::Value>*> pair_field(const ron::Record& rec, std::string_view field) {
    auto found = rec.require(field);
    if (!found) return tl::unexpected(found.error());
    return ron::as_tuple(**found, 2, "a pair");
}

}  // namespace

std::string utc_text(std::chrono::system_clock::time_point time, char time_separator) {
    const std::int64_t since = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
    // Clamped here, before the split into days and rest: a negative remainder would give negative
    // hours.
    const std::int64_t seconds = since < 0 ? 0 : since;
    const Civil date = civil_from_days(seconds / 86400);
    // Seconds into the day. 1714564800 is 19844 days and 43200 seconds, so 12 hours, and 43200 /
    // 60 % 60 = 0 minutes.
    const std::int64_t rest = seconds % 86400;
    return fmt::format("{:04}-{:02}-{:02} {:02}{}{:02}{}{:02}", date.year, date.month, date.day, rest / 3600,
                       time_separator, rest / 60 % 60, time_separator, rest % 60);
}

std::string when_text(std::chrono::system_clock::time_point time) { return utc_text(time, ':'); }

zvk_core::Result<std::string, std::string> match_line(const MatchRecord& record) {
    using ron::Value;
    std::vector<Value> rules;
    rules.reserve(record.rules.size());
    for (const auto& [id, version] : record.rules)
        rules.push_back(pair_value(Value::of_string(id), Value::of_string(version)));
    // Unnamed, as the compact form of the log writes it.
    const Value value = Value::record(
        "", {{"when", Value::of_string(record.when)},
             {"stadium", Value::of_string(record.stadium)},
             {"teams", pair_value(Value::of_string(record.teams.first), Value::of_string(record.teams.second))},
             {"score", pair_value(Value::of_int(record.score.first), Value::of_int(record.score.second))},
             {"kind", Value::of_string(record.kind)},
             {"rules", Value::list(std::move(rules))}});
    auto text = ron::write_compact(value);
    if (!text) return tl::make_unexpected(text.error().text());
    // The line feed ends the record, so lines can be appended to the log one after another.
    return *text + "\n";
}

zvk_core::Result<MatchRecord, std::string> parse_match(std::string_view line) {
    auto doc = ron::parse(line);
    if (!doc) return tl::make_unexpected(doc.error().text());
    auto rec = ron::Record::open(doc->value, "Match");
    if (!rec) return tl::make_unexpected(rec.error().text());
    MatchRecord out;
    // All three reads run before the first failure among them is picked, in the order listed.
    auto texts = ron::first_error({detail::required_string(*rec, "when", out.when),
                                   detail::required_string(*rec, "stadium", out.stadium),
                                   detail::required_string(*rec, "kind", out.kind)});
    if (!texts) return tl::make_unexpected(texts.error().text());
    auto teams = pair_field(*rec, "teams");
    if (!teams) return tl::make_unexpected(teams.error().text());
    auto home = ron::as_string((**teams)[0]);
    auto away = ron::as_string((**teams)[1]);
    // When both names are wrong, the error of the first is reported; the score below does the
    // same.
    if (!home || !away) return tl::make_unexpected((home ? away : home).error().text());
    out.teams = {std::move(*home), std::move(*away)};
    auto score = pair_field(*rec, "score");
    if (!score) return tl::make_unexpected(score.error().text());
    auto first = ron::as_i64((**score)[0]);
    auto second = ron::as_i64((**score)[1]);
    if (!first || !second) return tl::make_unexpected((first ? second : first).error().text());
    out.score = {*first, *second};
    auto rules_field = rec->require("rules");
    if (!rules_field) return tl::make_unexpected(rules_field.error().text());
    auto rules = detail::id_version_pairs(**rules_field);
    if (!rules) return tl::make_unexpected(rules.error().text());
    out.rules = std::move(*rules);
    return out;
}

}  // namespace zvk_packs
