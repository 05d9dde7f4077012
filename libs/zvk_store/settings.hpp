#pragma once
// The store's limits, read from its settings file ("store.ron" or the path
// given with --settings). Every limit a service open to the internet needs
// is here, so that a host can tune them and tests can lower them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "zvk_core/result.hpp"

namespace zvk_store {

// Sign-in through an OAuth 2.0 authorization-code provider. The defaults
// are Discord's published endpoints and user fields. The client secret is
// never a setting: it comes from ZVK_STORE_OAUTH_SECRET or `secret_file`.
struct OAuthSettings {
    std::string authorize_url = "https://discord.com/oauth2/authorize";
    std::string token_url = "https://discord.com/api/oauth2/token";
    std::string user_url = "https://discord.com/api/users/@me";
    std::string client_id;     // empty: sign-in is not offered
    // This store's "/auth/discord/return" as the provider must send the
    // browser back to it (registered with the provider).
    std::string redirect_url = "http://127.0.0.1:8080/auth/discord/return";
    std::string scopes = "identify";
    // The user-info members that give the account's provider id, user
    // name and avatar; `avatar_url` builds the picture's address, "{id}"
    // and "{avatar}" standing for those members' values.
    std::string id_field = "id";
    std::string name_field = "username";
    std::string avatar_field = "avatar";
    std::string avatar_url = "https://cdn.discordapp.com/avatars/{id}/{avatar}.png";
    std::string secret_file;   // read only when ZVK_STORE_OAUTH_SECRET is unset
};

struct Settings {
    std::uint64_t max_body = 1'048'576;     // bytes of any request body
    std::uint64_t max_picture = 200'000;    // bytes of an account picture
    std::uint32_t max_depth = 64;           // JSON nesting of a request body
    std::uint32_t connection_timeout = 30;  // seconds a connection may stay idle
    std::uint32_t max_connections = 1024;
    std::uint32_t threads = 4;              // request threads (and database sessions)
    // How long a built catalogue answer may be served again, at most; 0
    // builds every answer afresh.
    std::uint32_t catalogue_cache_ms = 1000;
    // Writes (any request but GET) one account or one address may make a
    // minute; 0 switches the limit off.
    std::uint32_t writes_per_minute_account = 60;
    std::uint32_t writes_per_minute_address = 120;
    // Texts longer than these (in bytes) are refused.
    std::uint32_t max_name = 64;
    std::uint32_t max_account_name = 32;
    std::uint32_t max_description = 4000;
    std::uint32_t max_note = 2000;
    std::uint32_t max_link = 2048;
    std::uint32_t max_list = 64;             // requires, conflicts
    std::uint32_t max_collection_items = 200;
    std::uint32_t max_query = 200;            // bytes of a search text
    OAuthSettings oauth;
};

struct SettingsError {
    std::string message;
    std::string text() const { return message; }
};

// Reads object-notation text; fields that are absent keep their defaults.
zvk_core::Result<Settings, SettingsError> parse_settings(std::string_view text);

// The file's settings; a missing file gives the defaults.
zvk_core::Result<Settings, SettingsError> read_settings(const std::filesystem::path& path);

}  // namespace zvk_store
