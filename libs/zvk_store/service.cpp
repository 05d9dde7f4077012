/*
 * Turns bearer tokens into accounts, listing rows into JSON and request bodies into checked
 * values, and keeps derived columns in step with the rows they come from. A token is hashed,
 * looked up, tested for idleness and then exchanged for its account. The refresh functions
 * recompute from the tables, so they must run after the rows they read have changed. The writing
 * functions here neither open nor commit a transaction; that is left to the caller.
 */
#include "zvk_store/service.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "semver/version.hpp"
#include "zvk_core/unicode_case.hpp"
#include "zvk_store/http/json_body.hpp"
#include "zvk_store/tokens.hpp"

namespace zvk_store {
namespace {

// Fields have fixed widths and run from year to second, so for four-digit years comparing two
// stamps as text compares them in time. `account_of_token` depends on this. Time 0 gives
// "1970-01-01T00:00:00Z".
std::string stamp_of(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

}  // namespace

std::string stamp_now() { return stamp_of(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now())); }

// `timegm` reads the fields as UTC, where `mktime` would shift them by the local zone. One second
// after "2026-01-31T23:59:59Z" is "2026-02-01T00:00:00Z". Text that does not parse comes back
// unchanged.
std::string stamp_seconds_after(const std::string& stamp, long long seconds) {
    std::tm tm{};
    if (!strptime(stamp.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm)) return stamp;
    return stamp_of(timegm(&tm) + static_cast<std::time_t>(seconds));
}

std::string stamp_days_after(const std::string& stamp, int days) {
    // Widened before multiplying: 30000 days is 2592000000 seconds, more than a 32-bit int holds.
    return stamp_seconds_after(stamp, static_cast<long long>(days) * 86400);
}

bool may_review(const Account& a) { return a.role == "reviewer" || a.role == "admin"; }

// A closed account reads the same as a missing one, so callers need no test of their own for
// deletion.
std::optional<Account> read_account(soci::session& sql, const std::string& id) {
    Account a;
    std::string discord, locked;
    // These two columns may be NULL. SOCI throws when it reads a NULL without an indicator, and
    // the indicator also tells NULL from empty text.
    soci::indicator discord_ind = soci::i_null, locked_ind = soci::i_null;
    int deleted = 1, show = 0;
    sql << "SELECT id, name, role, discord_username, show_discord, joined, name_locked_until, deleted"
           " FROM accounts WHERE id = :id",
        soci::into(a.id), soci::into(a.name), soci::into(a.role), soci::into(discord, discord_ind),
        soci::into(show), soci::into(a.joined), soci::into(locked, locked_ind), soci::into(deleted),
        soci::use(id);
    if (!sql.got_data() || deleted != 0) return std::nullopt;
    a.show_discord = show != 0;
    if (discord_ind == soci::i_ok) a.discord_username = discord;
    if (locked_ind == soci::i_ok) a.name_locked_until = locked;
    return a;
}

// The scheme is matched with its case and its one space, and the rest is hashed as it stands.
// "Bearer abc" gives the hash of "abc"; "Bearer " with nothing after it gives none.
std::optional<std::string> bearer_hash(const std::optional<std::string>& authorization) {
    if (!authorization) return std::nullopt;
    constexpr std::string_view scheme = "Bearer ";
    if (authorization->size() <= scheme.size() || authorization->compare(0, scheme.size(), scheme) != 0)
        return std::nullopt;
    return sha256_hex(std::string_view(*authorization).substr(scheme.size()));
}

std::optional<Account> account_of_token(soci::session& sql, const std::optional<std::string>& authorization,
                                        const std::string& now) {
    const auto hash = bearer_hash(authorization);
    if (!hash) return std::nullopt;
    std::string id, created, last_used;
    soci::indicator used_ind = soci::i_null;
    sql << "SELECT account_id, created, last_used FROM tokens WHERE token_hash = :h", soci::into(id), soci::into(created),
        soci::into(last_used, used_ind), soci::use(*hash);
    if (!sql.got_data()) return std::nullopt;
    // A token that has no recorded use yet is timed from its creation.
    const std::string& seen = used_ind == soci::i_ok ? last_used : created;
    // The limit itself counts as ended: a token last seen at 2026-01-01T00:00:00Z is refused from
    // 2026-04-01T00:00:00Z on.
    if (stamp_days_after(seen, token_idle_days) <= now) {
        sql << "DELETE FROM tokens WHERE token_hash = :h", soci::use(*hash);
        return std::nullopt;
    }
    // The recorded use can lag the real one by up to a day. After a use recorded at 10:00 on the
    // 3rd, one at 09:00 on the 4th is not written, so the idle days still count from the 3rd.
    if (stamp_days_after(seen, 1) <= now)
        sql << "UPDATE tokens SET last_used = :n WHERE token_hash = :h", soci::use(now), soci::use(*hash);
    return read_account(sql, id);
}

std::string fold(std::string_view text) { return zvk_core::unicode_lower(text); }

// The wildcards and the escape sign itself are escaped, so they match literally: 50%_a becomes
// %50\%\_a%. SQLite has no default escape sign, so a query using this must name it with ESCAPE. An
// empty word gives a pattern that matches any text.
std::string like_anywhere(std::string_view word) {
    std::string out = "%";
    for (char c : word) {
        if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('%');
    return out;
}

// Two columns are called name, the pack's in third place and the author's in nineteenth, so
// results are told apart by position. The closing space lets callers append a WHERE clause
// directly.
const char* const listing_select =
    "SELECT l.listing, l.pack_id, l.name, l.version, l.kind, l.description, l.engine, l.licence, l.credits,"
    " l.own_work, l.recipes, l.requires, l.conflicts, l.screenshots, l.url, l.sha256, l.size, l.author_id,"
    " a.name, a.deleted, l.status, l.note, l.submitted, l.updated, l.installs, l.rating_sum, l.rating_count"
    " FROM listings l JOIN accounts a ON a.id = l.author_id ";

// Binds by position, so a new column must go in the same place here and in `listing_select`. Two
// text columns swapped would raise no error and fill the wrong fields. The statement keeps the
// addresses of `r`, which must outlive the fetching and is overwritten by each row.
void bind_listing(soci::statement& st, ListingRow& r) {
    st.exchange(soci::into(r.listing));
    st.exchange(soci::into(r.pack_id));
    st.exchange(soci::into(r.name));
    st.exchange(soci::into(r.version));
    st.exchange(soci::into(r.kind));
    st.exchange(soci::into(r.description));
    st.exchange(soci::into(r.engine));
    st.exchange(soci::into(r.licence));
    st.exchange(soci::into(r.credits));
    st.exchange(soci::into(r.own_work));
    st.exchange(soci::into(r.recipes));
    st.exchange(soci::into(r.requires_));
    st.exchange(soci::into(r.conflicts));
    st.exchange(soci::into(r.screenshots));
    st.exchange(soci::into(r.url));
    st.exchange(soci::into(r.sha256));
    st.exchange(soci::into(r.size));
    st.exchange(soci::into(r.author_id));
    st.exchange(soci::into(r.author_name));
    st.exchange(soci::into(r.author_deleted));
    st.exchange(soci::into(r.status));
    st.exchange(soci::into(r.note));
    st.exchange(soci::into(r.submitted));
    st.exchange(soci::into(r.updated));
    st.exchange(soci::into(r.installs));
    st.exchange(soci::into(r.rating_sum));
    st.exchange(soci::into(r.rating_count));
}

nlohmann::json author_json(const ListingRow& row) {
    return {{"id", row.author_id}, {"name", row.author_deleted ? std::string(deleted_name) : row.author_name}};
}

// The average is worked out from sum and count, so the -1 that `refresh_rating` stores for sorting
// does not reach clients. A sum of 9 over 2 ratings gives 4.5; no ratings give null, which also
// avoids dividing by zero.
nlohmann::json listed_json(const ListingRow& row) {
    nlohmann::json rating = {{"count", row.rating_count}, {"average", nullptr}};
    if (row.rating_count > 0)
        rating["average"] = static_cast<float>(static_cast<double>(row.rating_sum) / static_cast<double>(row.rating_count));
    return {
        {"id", row.pack_id},
        {"name", row.name},
        {"version", row.version},
        {"kind", row.kind},
        {"description", row.description},
        {"author", author_json(row)},
        {"engine", row.engine},
        {"licence", row.licence},
        {"listing", row.listing},
        {"url", row.url},
        {"sha256", row.sha256},
        {"size", row.size},
        {"rating", rating},
        {"installs", row.installs},
        {"updated", row.updated},
    };
}

// With exceptions turned off, bad JSON parses to a discarded value, which is no array and so
// becomes an empty list. The elements are not checked.
nlohmann::json text_list(const std::string& json_text) {
    auto v = nlohmann::json::parse(json_text, nullptr, false);
    return v.is_array() ? v : nlohmann::json::array();
}

// The number read back is not used; the SELECT is there for its FOR UPDATE. The lock lasts until
// the transaction ends, so the caller must have one open.
void lock_listing(Call& call, long long listing) {
    if (call.backend != db::Backend::Postgresql) return;
    long long n = 0;
    call.sql << "SELECT listing FROM listings WHERE listing = :n FOR UPDATE", soci::into(n), soci::use(listing);
}

void refresh_newest(soci::session& sql, const std::string& pack_id) {
    long long listing = 0;
    std::string version;
    soci::statement st = (sql.prepare << "SELECT listing, version FROM listings WHERE pack_id = :p AND status = 'approved'",
                          soci::into(listing), soci::into(version), soci::use(pack_id));
    st.execute(false);
    std::optional<std::pair<semver::Version, long long>> best;
    while (st.fetch()) {
        auto v = semver::Version::parse(version);
        // An approved listing whose version does not parse is passed over and cannot become the
        // newest.
        if (!v) continue;
        // Versions are compared as versions, not text: 1.10.0 beats 1.9.0. Between equal versions
        // the higher listing number wins, so the result does not hang on the order of the rows.
        if (!best || *v > best->first || (*v == best->first && listing > best->second)) best.emplace(*v, listing);
    }
    // The old mark is cleared before the new one is set, which leaves at most one per pack. With
    // no approved version left, the pack ends with none.
    sql << "UPDATE listings SET newest = 0 WHERE pack_id = :p AND newest <> 0", soci::use(pack_id);
    if (best) sql << "UPDATE listings SET newest = 1 WHERE listing = :n", soci::use(best->second);
}

void refresh_rating(soci::session& sql, long long listing) {
    long long sum = 0, count = 0;
    // SUM over no rows is NULL, which COALESCE turns into 0, so a listing that lost its last
    // rating is reset properly.
    sql << "SELECT COALESCE(SUM(stars), 0), COUNT(*) FROM ratings WHERE listing = :n", soci::into(sum), soci::into(count),
        soci::use(listing);
    // -1 sorts the unrated after every rated listing on both databases.
    const double average = count > 0 ? static_cast<double>(sum) / static_cast<double>(count) : -1.0;
    sql << "UPDATE listings SET rating_sum = :s, rating_count = :c, rating_avg = :a WHERE listing = :n", soci::use(sum),
        soci::use(count), soci::use(average), soci::use(listing);
}

// Callers must look at `refused` first: when it is set, `value` is still JSON null and not an
// object.
Body object_body(const Call& call) {
    Body b;
    auto value = http::read_json(call.request.body, call.settings.max_depth);
    if (!value) {
        b.refused = http::error_answer(400, value.error());
    } else if (!value->is_object()) {
        b.refused = http::error_answer(400, "The body is not a JSON object.");
    } else {
        b.value = std::move(*value);
    }
    return b;
}

std::optional<std::uint64_t> decimal(std::string_view text) {
    // Nineteen digits make at most 9999999999999999999, which fits in 64 unsigned bits, so the
    // loop needs no overflow test. Leading zeros count towards the length.
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

std::optional<std::uint64_t> unsigned_member(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    // A JSON value built from a signed int is held as signed even when it is not negative, so 5 is
    // accepted in either form. -3, 5.0 and "5" give none.
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(it->get<std::int64_t>());
    return std::nullopt;
}

void optional_text(const nlohmann::json& object, const char* key, std::uint32_t limit,
                   std::vector<std::string>& problems, std::string& out) {
    auto it = object.find(key);
    if (it == object.end()) return;
    // A null member is present but not text, so it counts as a problem, unlike an absent one. A
    // text of exactly `limit` bytes is accepted.
    if (!it->is_string())
        problems.push_back(fmt::format("The {} is not text.", key));
    else if (it->get<std::string>().size() > limit)
        problems.push_back(fmt::format("The {} is longer than {} bytes.", key, limit));
    else
        out = it->get<std::string>();
}

http::Answer need_sign_in() { return http::error_answer(401, "Sign in first: the token is missing or not accepted."); }
http::Answer forbidden(const std::string& text) { return http::error_answer(403, text); }
http::Answer not_found(const std::string& text) { return http::error_answer(404, text); }

// Dereferences `call.account`, so it may be called only after the caller has been found signed in.
// Run before the commit, the row stands or falls with the change it records.
void audit(Call& call, const std::string& kind, const std::string& id, const std::string& decision,
           const std::string& note) {
    call.sql << "INSERT INTO audit (at, actor_id, subject_kind, subject_id, decision, note)"
                " VALUES (:at, :who, :k, :id, :d, :n)",
        soci::use(call.now), soci::use(call.account->id), soci::use(kind), soci::use(id), soci::use(decision),
        soci::use(note);
}

void close_account(Call& call, const std::string& id) {
    auto& sql = call.sql;
    // The listings are noted before the ratings go, since afterwards nothing tells which ones this
    // account had rated.
    std::vector<long long> rated;
    {
        long long n = 0;
        soci::statement st = (sql.prepare << "SELECT listing FROM ratings WHERE account_id = :a", soci::into(n), soci::use(id));
        st.execute(false);
        while (st.fetch()) rated.push_back(n);
    }
    sql << "DELETE FROM ratings WHERE account_id = :a", soci::use(id);
    for (long long n : rated) {
        // The lock comes before the sums are read, so that on PostgreSQL two closings that touch
        // the same listing recompute it one after the other.
        lock_listing(call, n);
        refresh_rating(sql, n);
    }
    // Must run before the collections are deleted: the subquery finds the items through their
    // collections' owner and would match nothing afterwards.
    sql << "DELETE FROM collection_items WHERE collection_id IN (SELECT id FROM collections WHERE owner_id = :a)",
        soci::use(id);
    sql << "DELETE FROM collections WHERE owner_id = :a", soci::use(id);
    sql << "DELETE FROM avatars WHERE account_id = :a", soci::use(id);
    sql << "DELETE FROM provider_avatars WHERE account_id = :a", soci::use(id);
    sql << "DELETE FROM tokens WHERE account_id = :a", soci::use(id);
    sql << "DELETE FROM listings WHERE author_id = :a AND status = 'pending'", soci::use(id);
    // The row itself stays, because listings and reports join to it for the author's or reporter's
    // name. Dropping it would make those rows vanish from the joined queries.
    sql << "UPDATE accounts SET deleted = 1, name = '', discord_username = NULL, provider_id = NULL,"
           " avatar_url = NULL WHERE id = :a", soci::use(id);
}

}  // namespace zvk_store
