#pragma once
// What every route shares: the call's context (its database session, the
// settings, the request and the signed-in account) and the helpers that
// read listings and answer in the common shapes. Internal to the store.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <soci/soci.h>

#include "zvk_store/db/database.hpp"
#include "zvk_store/http/message.hpp"
#include "zvk_store/settings.hpp"

namespace zvk_store {

inline constexpr std::size_t page_size = 24;
inline constexpr std::string_view deleted_name = "deleted account";

struct Account {
    std::string id;
    std::string name;
    std::string role;  // "player", "reviewer" or "admin"
    std::optional<std::string> discord_username;
    bool show_discord = false;
    std::string joined;
    std::optional<std::string> name_locked_until;
};

struct Call {
    soci::session& sql;
    db::Backend backend;
    const Settings& settings;
    const http::Request& request;
    std::optional<Account> account;  // set when the bearer token is accepted
    std::string now;                 // the call's time stamp, "2026-01-02T03:04:05Z"
    const std::string* oauth_secret = nullptr;  // the provider's client secret, when sign-in is set up
};

// Time stamps as the store writes them, UTC to the second.
std::string stamp_now();
std::string stamp_days_after(const std::string& stamp, int days);
std::string stamp_seconds_after(const std::string& stamp, long long seconds);

// A token ends after this many days without use.
inline constexpr int token_idle_days = 90;

bool may_review(const Account& a);

// The account of a "Bearer" authorization, when its token is known and was
// used in the last `token_idle_days` days (a token past that is removed).
// Use is recorded at most once a day, so that reads stay reads.
std::optional<Account> account_of_token(soci::session& sql, const std::optional<std::string>& authorization,
                                        const std::string& now);
// The SHA-256 of a "Bearer" authorization's token, none for another scheme.
std::optional<std::string> bearer_hash(const std::optional<std::string>& authorization);
std::optional<Account> read_account(soci::session& sql, const std::string& id);

// Texts folded for case-insensitive search and ordering.
std::string fold(std::string_view text);
// Text of the LIKE pattern that finds `word` anywhere ("\" escapes).
std::string like_anywhere(std::string_view word);

// A listing as the tables hold it, with its author's shown name.
struct ListingRow {
    long long listing = 0;
    std::string pack_id, name, version, kind, description, engine, licence, credits;
    int own_work = 0, recipes = 0;
    std::string requires_, conflicts, screenshots;  // JSON lists of texts
    std::string url, sha256;
    long long size = 0;
    std::string author_id, author_name;
    int author_deleted = 0;
    std::string status, note, submitted, updated;
    long long installs = 0, rating_sum = 0, rating_count = 0;
};

// The select list and joins that `bind_listing` reads, in its order.
extern const char* const listing_select;
void bind_listing(soci::statement& st, ListingRow& row);

// Runs `query`, whose select list `bind_row` binds into a `Row`, with
// the values `bind` binds, and gives every row.
template <class Row, class BindRow, class Bind>
std::vector<Row> fetch_rows(soci::session& sql, const std::string& query, BindRow&& bind_row, Bind&& bind) {
    std::vector<Row> out;
    Row row;
    soci::statement st(sql);
    st.alloc();
    st.prepare(query);
    bind_row(st, row);
    bind(st);
    st.define_and_bind();
    st.execute(false);
    while (st.fetch()) out.push_back(row);
    return out;
}

// `query` selects `listing_select`.
template <class Bind>
std::vector<ListingRow> fetch_listings(soci::session& sql, const std::string& query, Bind&& bind) {
    return fetch_rows<ListingRow>(sql, query, bind_listing, bind);
}

// The whole page of rows fetched one beyond the page's size: the first
// `page_size` as JSON under `key`, and "more" when the extra one came.
template <class Row, class ToJson>
http::Answer page_answer(std::vector<Row> rows, const char* key, ToJson&& to_json) {
    const bool more = rows.size() > page_size;
    if (more) rows.resize(page_size);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& r : rows) list.push_back(to_json(r));
    return http::json_answer(200, {{key, std::move(list)}, {"more", more}});
}

// A text member of at most `limit` bytes into `out`; absent leaves `out`
// alone; a problem is added otherwise.
void optional_text(const nlohmann::json& object, const char* key, std::uint32_t limit,
                   std::vector<std::string>& problems, std::string& out);

nlohmann::json author_json(const ListingRow& row);
// The 15 members of a catalogue entry.
nlohmann::json listed_json(const ListingRow& row);
nlohmann::json text_list(const std::string& json_text);

// Takes the row's lock before counters are recomputed (PostgreSQL; SQLite
// has the database's write lock already).
void lock_listing(Call& call, long long listing);
// Marks the newest approved version of the pack by version order.
void refresh_newest(soci::session& sql, const std::string& pack_id);
// Recomputes the rating counters from the ratings kept.
void refresh_rating(soci::session& sql, long long listing);

// Body helpers: the JSON object of the body, or the 400 answer.
struct Body {
    nlohmann::json value;
    std::optional<http::Answer> refused;
};
Body object_body(const Call& call);

// A non-negative integer in decimal digits only, none otherwise.
std::optional<std::uint64_t> decimal(std::string_view text);

// Unsigned integer member, none when absent or of another type.
std::optional<std::uint64_t> unsigned_member(const nlohmann::json& object, const char* key);

http::Answer need_sign_in();
http::Answer forbidden(const std::string& text);
http::Answer not_found(const std::string& text);

// Keeps who decided what about which thing, and when.
void audit(Call& call, const std::string& kind, const std::string& id, const std::string& decision,
           const std::string& note);

// Removes the account's ratings, collections, picture, tokens and pending
// submissions; its approved listings stay under "deleted account".
void close_account(Call& call, const std::string& id);

}  // namespace zvk_store
