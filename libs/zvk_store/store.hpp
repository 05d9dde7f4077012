#pragma once
// The store service: answers one request at a time per calling thread,
// from any number of threads at once (each borrows its own database
// session; the rate limits are locked).

#include <memory>
#include <string>

#include "zvk_store/db/database.hpp"
#include "zvk_store/http/answer_cache.hpp"
#include "zvk_store/http/message.hpp"
#include "zvk_store/http/rate_limit.hpp"
#include "zvk_store/settings.hpp"

namespace zvk_store {

class Store {
public:
    // `oauth_secret` is the provider's client secret; empty when the
    // store offers no sign-in.
    Store(db::Database& database, Settings settings, std::string oauth_secret = {});

    const Settings& settings() const { return settings_; }
    // The largest body the request may carry (pictures have their own bound).
    std::uint64_t body_limit(const std::string& method, const std::vector<std::string>& segments) const;

    http::Answer handle(const http::Request& request);

private:
    http::Answer answer_of(const http::Request& request);

    db::Database& database_;
    Settings settings_;
    std::string oauth_secret_;
    http::RateLimit by_account_;
    http::RateLimit by_address_;
    http::AnswerCache cache_;
};

}  // namespace zvk_store
