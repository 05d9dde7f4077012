#pragma once
// The routes, one function each, grouped by the file that holds them.

#include "zvk_store/http/message.hpp"
#include "zvk_store/service.hpp"

namespace zvk_store::routes {

// catalogue.cpp
http::Answer packs(Call& call);
http::Answer pack(Call& call, const std::string& id);
http::Answer collections(Call& call);
http::Answer collection(Call& call, const std::string& id);
// The summaries of an account's collections, for its profile.
nlohmann::json owner_collections(soci::session& sql, const std::string& owner);

// accounts.cpp
// The `Me` record of an account.
nlohmann::json me_json(Call& call, const Account& a);
http::Answer me(Call& call);
http::Answer edit_me(Call& call);
http::Answer delete_me(Call& call);
http::Answer profile(Call& call, const std::string& id);
http::Answer my_ratings(Call& call);
http::Answer my_listings(Call& call);
http::Answer set_role(Call& call, const std::string& id);

// feedback.cpp
http::Answer rate(Call& call, const std::string& listing);
http::Answer install(Call& call);
http::Answer report(Call& call);

// review.cpp
http::Answer review_queue(Call& call);
http::Answer decide(Call& call, const std::string& listing);
http::Answer open_reports(Call& call);
http::Answer resolve_report(Call& call, const std::string& id);

// collections.cpp
http::Answer publish_collection(Call& call);
http::Answer delete_collection(Call& call, const std::string& id);

// listings.cpp
http::Answer submit(Call& call);

// avatars.cpp
http::Answer put_avatar(Call& call);
http::Answer delete_avatar(Call& call);
http::Answer avatar(Call& call, const std::string& id);

// sign_in.cpp
http::Answer sign_in(Call& call);
http::Answer provider_return(Call& call);
http::Answer exchange_code(Call& call);
http::Answer log_out(Call& call);

}  // namespace zvk_store::routes
