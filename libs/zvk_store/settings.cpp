/*
 * Turns a RON text into the store's settings, or into an error message for the host. A file is
 * read with a size limit and its text parsed into a record, whose fields fill a Settings value;
 * the nested OAuth record is handled by a helper. Limits and addresses are checked last, once
 * everything is read, and the first failure ends the work, so a caller never gets half-filled
 * settings.
 */
#include "zvk_store/settings.hpp"

#include <fmt/format.h>

#include <system_error>

#include "ron/parse.hpp"
#include "ron/read.hpp"
#include "zvk_core/files.hpp"

namespace zvk_store {
namespace {

// A missing "oauth" field is no error and leaves `o` as it was.
ron::Result<void> read_oauth(const ron::Record& rec, OAuthSettings& o) {
    auto field = rec.find("oauth");
    if (!field) return tl::unexpected(field.error());
    if (!*field) return {};
    auto inner = ron::Record::open(**field, "OAuth");
    if (!inner) return tl::unexpected(inner.error());
    // Refused rather than skipped, so that a host learns where it belongs.
    if (auto secret = inner->find("client_secret"); secret && *secret)
        return tl::unexpected(ron::error_at(**secret, "the client secret is never a setting: set "
                                                      "ZVK_STORE_OAUTH_SECRET or name a secret_file"));
    // All fields are read while the list is built, before any failure is looked at, so `o` may be
    // partly filled when an error is returned; the caller then drops it.
    return ron::first_error({
        inner->get("authorize_url", o.authorize_url),
        inner->get("token_url", o.token_url),
        inner->get("user_url", o.user_url),
        inner->get("client_id", o.client_id),
        inner->get("redirect_url", o.redirect_url),
        inner->get("scopes", o.scopes),
        inner->get("id_field", o.id_field),
        inner->get("name_field", o.name_field),
        inner->get("avatar_field", o.avatar_field),
        inner->get("avatar_url", o.avatar_url),
        inner->get("secret_file", o.secret_file),
    });
}

bool web_address(const std::string& url) { return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0; }

}  // namespace

zvk_core::Result<Settings, SettingsError> parse_settings(std::string_view text) {
    auto doc = ron::parse(text);
    if (!doc) return zvk_core::fail(SettingsError{doc.error().text()});
    auto rec = ron::Record::open(doc->value, "StoreSettings");
    if (!rec) return zvk_core::fail(SettingsError{rec.error().text()});
    Settings s;
    auto ok = ron::first_error({
        rec->get("max_body", s.max_body),
        rec->get("max_picture", s.max_picture),
        rec->get("max_depth", s.max_depth),
        rec->get("connection_timeout", s.connection_timeout),
        rec->get("max_connections", s.max_connections),
        rec->get("threads", s.threads),
        rec->get("catalogue_cache_ms", s.catalogue_cache_ms),
        rec->get("writes_per_minute_account", s.writes_per_minute_account),
        rec->get("writes_per_minute_address", s.writes_per_minute_address),
        rec->get("max_name", s.max_name),
        rec->get("max_account_name", s.max_account_name),
        rec->get("max_description", s.max_description),
        rec->get("max_note", s.max_note),
        rec->get("max_link", s.max_link),
        rec->get("max_list", s.max_list),
        rec->get("max_collection_items", s.max_collection_items),
        rec->get("max_query", s.max_query),
        read_oauth(*rec, s.oauth),
    });
    if (!ok) return zvk_core::fail(SettingsError{ok.error().text()});
    // Both ends are included: 1 and 256 pass, 0 and 257 do not.
    if (s.threads == 0 || s.threads > 256) return zvk_core::fail(SettingsError{"threads must be 1 to 256"});
    if (s.max_connections == 0) return zvk_core::fail(SettingsError{"max_connections must be at least 1"});
    if (s.max_depth == 0) return zvk_core::fail(SettingsError{"max_depth must be at least 1"});
    // Runs even when the text has no "oauth" field, so the defaults in Settings must be web
    // addresses too.
    for (const auto* url : {&s.oauth.authorize_url, &s.oauth.token_url, &s.oauth.user_url, &s.oauth.redirect_url})
        if (!web_address(*url)) return zvk_core::fail(SettingsError{fmt::format("oauth: {} is not an http or https address", *url)});
    return s;
}

zvk_core::Result<Settings, SettingsError> read_settings(const std::filesystem::path& path) {
    std::error_code ec;
    // No file means the defaults, not an error.
    if (!std::filesystem::exists(path, ec)) return Settings{};
    // At most 1 MiB (1,048,576 bytes) is asked for.
    auto bytes = zvk_core::read_regular_file(path, 1 << 20);
    if (!bytes) return zvk_core::fail(SettingsError{fmt::format("{}: {}", path.string(), bytes.error().text())});
    auto s = parse_settings(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    // The path is put in front, as parse_settings knows only the text.
    if (!s) return zvk_core::fail(SettingsError{fmt::format("{}: {}", path.string(), s.error().text())});
    return s;
}

}  // namespace zvk_store
