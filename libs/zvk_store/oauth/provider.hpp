#pragma once
// The store's side of an OAuth 2.0 authorization-code provider: the
// address the browser is sent to, the code exchange and the user-info
// read (libcurl, http and https only, 10 s each), and the reading of the
// provider's answers, which are outside input like any request.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "zvk_core/result.hpp"
#include "zvk_store/settings.hpp"

namespace zvk_store::oauth {

// The provider's account, its texts cleaned and bounded.
struct ProviderUser {
    std::string id;
    std::string name;                       // may be empty
    std::optional<std::string> avatar_url;  // only an https address
};

inline constexpr std::size_t max_provider_id = 128;
inline constexpr std::size_t max_provider_name = 64;
inline constexpr std::size_t max_avatar_url = 2048;
inline constexpr std::size_t max_provider_answer = 1 << 20;

// Control characters and invalid UTF-8 removed, blanks trimmed, cut to at
// most `limit` bytes on a character's boundary.
std::string clean_text(std::string_view text, std::size_t limit);

// The authorize address with the client id, scopes, redirect and `state`.
std::string authorize_address(const OAuthSettings& settings, const std::string& state);

// "access_token" of the token step's JSON answer.
zvk_core::Result<std::string, std::string> read_access_token(std::string_view body);
// The user-info's JSON answer, read by the settings' field names.
zvk_core::Result<ProviderUser, std::string> read_user(std::string_view body, const OAuthSettings& settings);

// The network steps; failures are texts fit for the player's page (they
// never hold the secret or the provider's answer).
zvk_core::Result<std::string, std::string> fetch_access_token(const OAuthSettings& settings, const std::string& secret,
                                                              const std::string& code);
zvk_core::Result<ProviderUser, std::string> fetch_user(const OAuthSettings& settings, const std::string& access_token);
// The avatar's bytes, over https only and at most `max_bytes` of them.
zvk_core::Result<std::string, std::string> fetch_avatar(const std::string& url, std::size_t max_bytes);

}  // namespace zvk_store::oauth
