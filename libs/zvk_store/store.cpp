/*
 * Turns each HTTP request into an answer. Store::handle tries the answer cache first and otherwise
 * calls answer_of, which takes a database session, looks up the account behind the token, applies
 * the write limits and lets route choose a handler by method and path. Handlers receive what they
 * need in one Call, built afresh for the request, while the settings, the limiters and the cache
 * belong to the Store and are shared between requests. After a request that may write, the cache
 * is told, so that kept answers do not outlive the change.
 */
#include "zvk_store/store.hpp"

#include <cstdio>

#include "zvk_store/routes.hpp"
#include "zvk_store/service.hpp"

namespace zvk_store {
namespace {

using Segments = std::vector<std::string>;

// The number of segments must match, and "*" stands for exactly one segment of any text. The other
// words are compared whole and with case, so "Packs" does not match "packs".
bool is(const Segments& s, std::initializer_list<const char*> words) {
    if (s.size() != words.size()) return false;
    std::size_t i = 0;
    for (const char* w : words) {
        if (*w != '*' && s[i] != w) return false;
        ++i;
    }
    return true;
}

// Within one method no path fits two patterns, so their order is free for now; a fixed word added
// beside a "*" of the same length must come before it. A known path with the wrong method ends in
// the 404 as well.
http::Answer route(Call& call) {
    const auto& m = call.request.method;
    const auto& s = call.request.segments;
    using namespace routes;
    if (m == "GET") {
        if (is(s, {"auth", "discord"})) return sign_in(call);
        if (is(s, {"auth", "discord", "return"})) return provider_return(call);
        if (is(s, {"packs"})) return packs(call);
        if (is(s, {"packs", "*"})) return pack(call, s[1]);
        if (is(s, {"collections"})) return collections(call);
        if (is(s, {"collections", "*"})) return collection(call, s[1]);
        if (is(s, {"me"})) return me(call);
        if (is(s, {"me", "ratings"})) return my_ratings(call);
        if (is(s, {"me", "listings"})) return my_listings(call);
        if (is(s, {"accounts", "*"})) return profile(call, s[1]);
        if (is(s, {"review", "queue"})) return review_queue(call);
        if (is(s, {"review", "reports"})) return open_reports(call);
        if (is(s, {"avatars", "*"})) return avatar(call, s[1]);
    } else if (m == "PUT") {
        if (is(s, {"me"})) return edit_me(call);
        if (is(s, {"me", "avatar"})) return put_avatar(call);
        if (is(s, {"ratings", "*"})) return rate(call, s[1]);
        if (is(s, {"accounts", "*", "role"})) return set_role(call, s[1]);
    } else if (m == "POST") {
        if (is(s, {"auth", "token"})) return exchange_code(call);
        if (is(s, {"auth", "logout"})) return log_out(call);
        if (is(s, {"reports"})) return report(call);
        if (is(s, {"installs"})) return install(call);
        if (is(s, {"review", "reports", "*"})) return resolve_report(call, s[2]);
        if (is(s, {"review", "*"})) return decide(call, s[1]);
        if (is(s, {"collections"})) return publish_collection(call);
        if (is(s, {"listings"})) return submit(call);
    } else if (m == "DELETE") {
        if (is(s, {"me"})) return delete_me(call);
        if (is(s, {"me", "avatar"})) return delete_avatar(call);
        if (is(s, {"collections", "*"})) return delete_collection(call, s[1]);
    }
    return http::error_answer(404, "No such address.");
}

}  // namespace

// `settings` is copied, not moved, because the limiters and the cache still read it afterwards.
Store::Store(db::Database& database, Settings settings, std::string oauth_secret)
    : database_(database),
      settings_(settings),
      oauth_secret_(std::move(oauth_secret)),
      by_account_(settings.writes_per_minute_account),
      by_address_(settings.writes_per_minute_address),
      cache_(std::chrono::milliseconds(settings.catalogue_cache_ms), 10'000) {}

// The pattern must stay the same as the put_avatar route's, or pictures would fall under the
// general limit: by default 1,048,576 bytes in place of 200,000.
std::uint64_t Store::body_limit(const std::string& method, const std::vector<std::string>& segments) const {
    if (method == "PUT" && is(segments, {"me", "avatar"})) return settings_.max_picture;
    return settings_.max_body;
}

http::Answer Store::handle(const http::Request& request) {
    const auto now = std::chrono::steady_clock::now();
    const auto key = http::AnswerCache::key_of(request);
    if (key) {
        if (auto kept = cache_.get(*key, now)) return *kept;
    }
    // Read before the answer is built, and handed to put later, so that a write made in the
    // meantime can be told from the older number.
    const std::uint64_t generation = cache_.generation();
    const bool writes = request.method != "GET" && request.method != "HEAD";
    auto answer = answer_of(request);
    // Reported after the handler has finished, whatever its status; reporting earlier would let an
    // answer built from the old data count as fresh.
    if (writes) cache_.wrote();
    // Errors are not kept, so a passing database failure is not served again from the cache.
    if (key && answer.status == 200) cache_.put(*key, generation, now, answer);
    return answer;
}

http::Answer Store::answer_of(const http::Request& request) {
    try {
        // Leased from the pool until this request returns; when no session is free, the
        // constructor waits for one.
        soci::session sql(database_.pool());
        Call call{sql, database_.backend(), settings_, request, std::nullopt, stamp_now()};
        // Stays null for an empty secret, which is what sign_in and provider_return test before
        // offering sign-in.
        if (!oauth_secret_.empty()) call.oauth_secret = &oauth_secret_;
        call.account = account_of_token(sql, request.authorization, call.now);
        if (request.method != "GET" && request.method != "HEAD") {
            const auto now = std::chrono::steady_clock::now();
            // The address is counted first, and a refusal there leaves the account's count
            // untouched. Requests without an account, such as the token exchange, are held by the
            // address limit alone.
            if (!by_address_.allow(request.address, now) || (call.account && !by_account_.allow(call.account->id, now)))
                return http::error_answer(429, "Too many changes at once; wait a minute.");
        }
        return route(call);
    } catch (const std::exception& e) {
        // The database's text may name tables but never a request's secrets.
        std::fprintf(stderr, "zvk-store: %s %s: %s\n", request.method.c_str(),
                     request.segments.empty() ? "/" : request.segments.front().c_str(), e.what());
        return http::error_answer(500, "The store's database failed; try again.");
    }
}

}  // namespace zvk_store
