/*
 * Turns a finished match into one line of text and adds it to a log that other running games may
 * be writing too. The path runs from the raw match facts through a timestamp and the current rules
 * to a record, then to its compact text, and last to a single appending write. Failures come back
 * as text, and a line that was written in part is taken back where that can be done without
 * touching another game's line.
 */
#include "zvk_game/record/match_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "ron/write.hpp"
#include "zvk_packs/library.hpp"

namespace zvk_game::record {
namespace {

// Owns one descriptor and closes it on every way out of the append. Minus one, or a failed open,
// closes nothing.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

struct Civil {
    std::int64_t year;
    unsigned month, day;
};

// Proleptic Gregorian date of a day count from 1970-01-01, through 400-year
// eras with March as the first month of the computing year.
Civil civil_from_days(std::int64_t days) {
    // Moves day 0 to 0000-03-01, so a leap day falls at the end of a computing year. 2000-02-29 is
    // day 11016 and becomes 730484.
    days += 719468;
    // Rounds down for negative counts too, which keeps the day within the era in 0 to 146096. Here
    // 730484 gives era 4 and day 146096, the last of its era.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days before dividing by 365: (146096 - 100 + 4 - 1) / 365 is 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Five months from March on have 153 days, so this maps the day of the year to a month with 0
    // as March. Day 365 gives 11, February, and the next line gives day 29.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close a computing year that began the March before, so they belong to
    // the next calendar year: 399 + 1600 + 1 is 2000.
    const std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

ron::Value pair_value(ron::Value a, ron::Value b) { return ron::Value::tuple({std::move(a), std::move(b)}); }

std::string system_text(const std::filesystem::path& path, int code) {
    return fmt::format("{}: {}", path.string(), std::strerror(code));
}

}  // namespace

std::optional<std::filesystem::path> match_log_path() {
    auto library = zvk_packs::library_dir();
    if (!library) return std::nullopt;
    return *library / "matches.ron";
}

std::string when_text(std::chrono::system_clock::time_point time) {
    const std::int64_t since = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
    // Times before 1970 become the epoch itself, which also keeps the division and remainder below
    // from going negative.
    const std::int64_t seconds = since < 0 ? 0 : since;
    const Civil date = civil_from_days(seconds / 86400);
    const std::int64_t rest = seconds % 86400;
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", date.year, date.month, date.day, rest / 3600,
                       rest / 60 % 60, rest % 60);
}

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
    return *text + "\n";
}

zvk_core::Result<void, std::string> append_match(const std::filesystem::path& log, const MatchRecord& record) {
    // Built before anything on disk is touched, so a record that cannot be written as text leaves
    // no folder or file behind.
    auto line = match_line(record);
    if (!line) return tl::make_unexpected(std::move(line.error()));
    const std::filesystem::path folder = log.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) return tl::make_unexpected(fmt::format("{}: {}", folder.string(), ec.message()));
    }
    // O_APPEND makes the system place each write at the current end of the file, so games that
    // share the log do not overwrite each other.
    Fd f{::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666)};
    if (f.fd < 0) return tl::make_unexpected(system_text(log, errno));
    ssize_t written;
    // Repeats only when a signal interrupted the call before any byte was written.
    do {
        written = ::write(f.fd, line->data(), line->size());
    } while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(line->size())) return {};
    // Saved now because the calls below may change errno. A short write sets no errno, so it is
    // reported as a full disk.
    const int code = written < 0 ? errno : ENOSPC;
    if (written > 0) {
        // A part line would swallow the next game's line: take it back,
        // unless another game has appended since.
        const off_t end = ::lseek(f.fd, 0, SEEK_CUR);
        struct stat st {};
        // After the write the offset is the end of this part. If the size equals it, nothing
        // follows: with 100 bytes before and 60 written, both are 160 and the file is cut back to
        // 100.
        if (end >= written && ::fstat(f.fd, &st) == 0 && st.st_size == end) (void)::ftruncate(f.fd, end - written);
    }
    return tl::make_unexpected(system_text(log, code));
}

zvk_core::Result<void, std::string> log_match(const std::filesystem::path& log, std::string_view stadium,
                                              std::string_view team1, std::string_view team2, std::int64_t score1,
                                              std::int64_t score2, std::string_view kind) {
    MatchRecord record{when_text(std::chrono::system_clock::now()),
                       std::string(stadium),
                       {std::string(team1), std::string(team2)},
                       {score1, score2},
                       std::string(kind),
                       rules_of(zvk_packs::current())};
    // The rules are those of the packs current at this call, not at kick-off.
    return append_match(log, record);
}

}  // namespace zvk_game::record
