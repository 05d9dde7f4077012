#pragma once
// The OAuth client secret: from ZVK_STORE_OAUTH_SECRET, or else from the
// settings' `secret_file`, which must not be readable by group or others.
// Never a setting, never logged.

#include <string>

#include "zvk_core/result.hpp"
#include "zvk_store/settings.hpp"

namespace zvk_store::oauth {

inline constexpr const char* secret_variable = "ZVK_STORE_OAUTH_SECRET";

// Empty when no client id is set (the store then offers no sign-in); a
// failure when one is set but the secret is missing or its file is open to
// others.
zvk_core::Result<std::string, std::string> read_client_secret(const OAuthSettings& settings);

}  // namespace zvk_store::oauth
