/*
 * Carries a sign-in through its steps: the authorize address for the browser, then the exchange of
 * the returned code for an access token, then the account read with that token. The network
 * functions send their requests through `perform`, which returns a bounded body or a failure text,
 * and the JSON readers turn that body into a token or a `ProviderUser`. Each network function
 * opens its own curl handle, so calls share no state. The avatar is fetched by the same road, with
 * its own size limit and https alone.
 */
#include "zvk_store/oauth/provider.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "zvk_core/utf8_decode.hpp"

namespace zvk_store::oauth {
namespace {

using Easy = std::unique_ptr<CURL, void (*)(CURL*)>;

// The text from `curl_easy_escape` belongs to libcurl, so it is copied and then given back with
// `curl_free`.
std::string escaped(CURL* curl, const std::string& text) {
    char* out = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
    if (!out) return {};
    std::string s(out);
    curl_free(out);
    return s;
}

// What `gather` and `perform` share during one transfer: the limit goes in, the body and the
// reason for an early stop come out.
struct Gathered {
    std::size_t limit = 0;
    std::string body;
    bool too_large = false;
};

// Called by libcurl for each chunk of the answer. The size is tested before appending, so `body`
// never grows past `limit`: with a limit of 10 and 8 bytes held, a chunk of 3 is refused whole.
size_t gather(char* data, size_t size, size_t count, void* out) {
    auto& g = *static_cast<Gathered*>(out);
    if (g.body.size() + size * count > g.limit) {
        g.too_large = true;
        return 0;  // ends the transfer
    }
    g.body.append(data, size * count);
    return size * count;
}

// One request to the provider: a form POST when `form` is given, else a
// GET; the answer's body when its status is 2xx.
struct Road {
    // The word that names this request in the failure texts.
    const char* step;
    const char* protocols = "http,https";
    std::size_t limit = max_provider_answer;
};

// The handle stays the caller's. `form` and `bearer` may be null, and each is used only when
// given.
zvk_core::Result<std::string, std::string> perform(CURL* curl, const std::string& url, const std::string* form,
                                                   const std::string* bearer, const Road& road) {
    const char* step = road.step;
    Gathered g{road.limit, {}, false};
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    std::string auth;
    if (bearer) {
        auth = "Authorization: Bearer " + *bearer;
        headers = curl_slist_append(headers, auth.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, road.protocols);
    // Redirects are not followed, so the form and the bearer token go to `url` alone; a 3xx answer
    // fails at the status test below.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    // Keeps libcurl from using signals for its timeouts, which would not work well in a program
    // with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "zvk-store");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &gather);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &g);
    if (form) {
        // Setting this makes the request a POST. libcurl keeps the pointer and copies nothing, so
        // `form` must live until the transfer is over.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form->size()));
    }
    const CURLcode code = curl_easy_perform(curl);
    // The list must outlive the transfer and is freed here, ahead of every return below.
    curl_slist_free_all(headers);
    // Tested before `code`, because a stop from `gather` also makes libcurl report an error, which
    // would read as a provider that cannot be reached.
    if (g.too_large) return zvk_core::fail(fmt::format("The sign-in provider's {} answer is too large.", step));
    if (code != CURLE_OK)
        return zvk_core::fail(fmt::format("The sign-in provider could not be reached at its {} step: {}.", step,
                                          curl_easy_strerror(code)));
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        return zvk_core::fail(fmt::format("The sign-in provider answered {} at its {} step.", status, step));
    return std::move(g.body);
}

// Accepts only the characters that need no escaping in a URL, and at least one of them. Slashes,
// "%", "?" and braces are refused.
bool url_safe(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.' || c == '~';
        if (!ok) return false;
    }
    return true;
}

std::string replaced(std::string text, std::string_view key, const std::string& value) {
    // The search goes on behind the inserted value, so a value that holds the key is not replaced
    // again and the loop ends.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

// A member as text: strings, and integers (some providers send ids as numbers).
std::optional<std::string> member_text(const nlohmann::json& object, const std::string& key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    // Asked before the signed case, since `is_number_integer` is true for unsigned numbers too and
    // a value of 2^63 or more would not fit in `std::int64_t`.
    if (it->is_number_unsigned()) return std::to_string(it->get<std::uint64_t>());
    if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
    return std::nullopt;
}

}  // namespace

std::string clean_text(std::string_view text, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto step = zvk_core::decode_utf8_step(text, i);
        const std::string_view piece = text.substr(i, step.length);
        i += step.length;
        // `i` has already moved on, so bad bytes are dropped and reading goes on behind them.
        if (!step.valid) continue;
        const char32_t c = step.value;
        // Drops the control ranges around ASCII and the Unicode line and paragraph separators, so
        // the text stays on one line.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) continue;
        // A character that does not fit whole ends the text: with a limit of 4, "abc" followed by
        // a two-byte character stays "abc".
        if (out.size() + piece.size() > limit) break;
        out.append(piece);
    }
    // Trimming follows the cut, so leading blanks use up the limit: with a limit of 3, two blanks
    // and "ab" end as "a".
    const auto blank = [](char c) { return c == ' '; };
    while (!out.empty() && blank(out.back())) out.pop_back();
    std::size_t lead = 0;
    while (lead < out.size() && blank(out[lead])) ++lead;
    return out.substr(lead);
}

// The handle is here only for the escaping and nothing is sent. If it cannot be made, the address
// is empty.
std::string authorize_address(const OAuthSettings& s, const std::string& state) {
    Easy curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return {};
    // An authorize address that already has a query is carried on with "&".
    const char joint = s.authorize_url.find('?') == std::string::npos ? '?' : '&';
    return fmt::format("{}{}response_type=code&client_id={}&scope={}&redirect_uri={}&state={}", s.authorize_url, joint,
                       escaped(curl.get(), s.client_id), escaped(curl.get(), s.scopes),
                       escaped(curl.get(), s.redirect_url), escaped(curl.get(), state));
}

zvk_core::Result<std::string, std::string> read_access_token(std::string_view body) {
    // With exceptions off, broken JSON gives a discarded value, which fails the object test below
    // like any other non-object.
    auto v = nlohmann::json::parse(body, nullptr, false);
    if (!v.is_object()) return zvk_core::fail(std::string("The sign-in provider's token answer does not read."));
    auto it = v.find("access_token");
    if (it == v.end() || !it->is_string() || it->get<std::string>().empty() || it->get<std::string>().size() > 4096)
        return zvk_core::fail(std::string("The sign-in provider gave no access token."));
    return it->get<std::string>();
}

// Only the id is required. A missing name becomes empty, and an avatar that does not pass is left
// unset without failing the sign-in.
zvk_core::Result<ProviderUser, std::string> read_user(std::string_view body, const OAuthSettings& s) {
    auto v = nlohmann::json::parse(body, nullptr, false);
    if (!v.is_object()) return zvk_core::fail(std::string("The sign-in provider's account answer does not read."));
    ProviderUser u;
    u.id = clean_text(member_text(v, s.id_field).value_or(""), max_provider_id);
    // Tested after cleaning, so an id of nothing but blanks or control characters counts as
    // missing.
    if (u.id.empty()) return zvk_core::fail(std::string("The sign-in provider named no account."));
    u.name = clean_text(member_text(v, s.name_field).value_or(""), max_provider_name);
    const auto avatar = member_text(v, s.avatar_field);
    if (avatar && !avatar->empty()) {
        // Values put into an address template must not change its shape;
        // a template of "{avatar}" alone takes the provider's whole address.
        std::string url;
        // In a longer template both values must pass `url_safe`. With "a/{id}/{avatar}.png", id
        // "7" and avatar "k1" this gives "a/7/k1.png". As braces are refused, an id can never
        // bring in a second "{avatar}".
        if (s.avatar_url == "{avatar}")
            url = clean_text(*avatar, max_avatar_url);
        else if (url_safe(*avatar) && url_safe(u.id))
            url = replaced(replaced(s.avatar_url, "{id}", u.id), "{avatar}", *avatar);
        const bool plain = url.find_first_of(" \"'<>\\") == std::string::npos;
        // A `url` left empty above fails the prefix test, so `avatar_url` stays unset.
        if (url.rfind("https://", 0) == 0 && url.size() <= max_avatar_url && plain) u.avatar_url = url;
    }
    return u;
}

zvk_core::Result<std::string, std::string> fetch_access_token(const OAuthSettings& s, const std::string& secret,
                                                              const std::string& code) {
    Easy curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return zvk_core::fail(std::string("The store could not start a request to the sign-in provider."));
    // Each value is escaped, so an "&" or "=" inside one cannot start another field. The secret
    // travels in the body of the POST and not in the address.
    const std::string form =
        fmt::format("grant_type=authorization_code&code={}&redirect_uri={}&client_id={}&client_secret={}",
                    escaped(curl.get(), code), escaped(curl.get(), s.redirect_url), escaped(curl.get(), s.client_id),
                    escaped(curl.get(), secret));
    auto body = perform(curl.get(), s.token_url, &form, nullptr, Road{"token"});
    if (!body) return zvk_core::fail(body.error());
    return read_access_token(*body);
}

zvk_core::Result<ProviderUser, std::string> fetch_user(const OAuthSettings& s, const std::string& access_token) {
    Easy curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return zvk_core::fail(std::string("The store could not start a request to the sign-in provider."));
    auto body = perform(curl.get(), s.user_url, nullptr, &access_token, Road{"account"});
    if (!body) return zvk_core::fail(body.error());
    return read_user(*body, s);
}

}  // namespace zvk_store::oauth

namespace zvk_store::oauth {

// The scheme is tested up front for a clear message, and the road's "https" holds libcurl to the
// same rule.
zvk_core::Result<std::string, std::string> fetch_avatar(const std::string& url, std::size_t max_bytes) {
    if (url.rfind("https://", 0) != 0) return zvk_core::fail(std::string("The avatar's address is not https."));
    Easy curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return zvk_core::fail(std::string("The store could not start a request for the avatar."));
    return perform(curl.get(), url, nullptr, nullptr, Road{"avatar", "https", max_bytes});
}

}  // namespace zvk_store::oauth
