// Browser sign-in: the start at "/auth/discord", the provider's return,
// the launcher's exchange of the one-time code for a token, and log-out.
// States and codes live in the database (by their SHA-256), so that any of
// several store processes may take any step.
#include <fmt/format.h>

#include "zvk_store/oauth/provider.hpp"
#include "zvk_store/picture.hpp"
#include "zvk_store/routes.hpp"
#include "zvk_store/tokens.hpp"

namespace zvk_store::routes {
namespace {

// sign_in stores now plus these ten minutes as the state's expiry, and provider_return takes the
// state only while that stamp is later than its own now.
constexpr long long state_seconds = 600;
// Counted from call.now, which is stamped before the provider is asked, so time spent on the
// provider's answers comes off these two minutes.
constexpr long long code_seconds = 120;
// The length of 32 bytes in unpadded base64url: 256 bits at 6 bits a character round up to 43.
// That fits a SHA-256 digest, and states and one-time codes are held to the same length.
constexpr std::size_t challenge_size = 43;
constexpr std::size_t max_provider_code = 2048;

// Fits text between tags or inside double quotes; a single quote passes unchanged. Going character
// by character over the input means that an "&" written here is not escaped a second time.
std::string html_escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

// Answers that carry a state, a one-time code or a token pass through here, so that no cache keeps
// them.
http::Answer no_store(http::Answer a) {
    a.headers.emplace_back("Cache-Control", "no-store");
    return a;
}

// The page the browser shows when the sign-in cannot go on.
http::Answer failure_page(unsigned status, std::string_view what) {
    // `what` is not always a fixed sentence: provider_return passes on error texts from its OAuth
    // calls, hence the escaping.
    const std::string body = fmt::format(
        "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Sign-in failed</title></head>\n"
        "<body><h1>Sign-in failed</h1>\n<p>{}</p>\n<p>You may close this page and try again from the launcher.</p>"
        "</body></html>\n",
        html_escaped(what));
    return no_store(http::Answer{status, "text/html; charset=utf-8", body, {}});
}

// The location goes into the header as it stands, so the caller must hand over a complete address
// that is already encoded.
http::Answer redirect(const std::string& location) {
    http::Answer a{302, "text/html; charset=utf-8", "<!doctype html>\n<p>Redirecting…</p>\n", {}};
    a.headers.emplace_back("Location", location);
    return no_store(std::move(a));
}

// An empty text passes, so the callers check the length as well. Padding "=" and the "+" and "/"
// of ordinary base64 fail.
bool is_b64url(std::string_view s) {
    for (char c : s) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Tells an absent key (nullopt) from one given without a value, which may come back as an empty
// text that the caller has to refuse itself.
std::optional<std::string> query(const Call& call, const char* key) {
    auto it = call.request.query.find(key);
    if (it == call.request.query.end()) return std::nullopt;
    return it->second;
}

// Takes 64 bits so that the range is checked before the number is narrowed: 70000 cut to 16 bits
// would pass as port 4464.
std::optional<unsigned> loopback_port(std::optional<std::uint64_t> n) {
    if (!n || *n < 1024 || *n > 65535) return std::nullopt;
    return static_cast<unsigned>(*n);
}

// One answer for an unknown, spent or expired code and for a wrong state or verifier, so the
// caller cannot tell which check failed.
http::Answer code_refused() { return http::error_answer(401, "The sign-in code is not accepted; sign in again."); }

// The provider's user name made into a free account name: bounded, and
// numbered when another account has it.
std::string unique_name(Call& call, const std::string& wanted) {
    // Keeps six bytes back for a number: with the default limit of 32 the base is asked to fit 26,
    // and " 50" adds three.
    const std::size_t limit = call.settings.max_account_name;
    std::string base = oauth::clean_text(wanted, limit > 6 ? limit - 6 : limit);
    if (base.empty()) base = "player";
    // Tries the bare name first, then "Nelly Hoops 2" up to "Nelly Hoops 50". Names of deleted
    // accounts count as free. account_for calls this inside provider_return's write transaction,
    // which also covers the insert.
    for (int n = 1; n <= 50; ++n) {
        const std::string name = n == 1 ? base : fmt::format("{} {}", base, n);
        int taken = 0;
        call.sql << "SELECT COUNT(*) FROM accounts WHERE name = :n AND deleted = 0", soci::into(taken), soci::use(name);
        if (taken == 0) return name;
    }
    auto suffix = random_bytes(3);
    return fmt::format("{} {}", base, suffix ? hex(*suffix) : std::string("x"));
}

// The account of the provider's user: found by its provider id, or made
// on the first sign-in. Its linked name and avatar follow the provider's.
zvk_core::Result<std::string, std::string> account_for(Call& call, const oauth::ProviderUser& user) {
    std::string id;
    // The indicators bind a missing avatar or an empty name as SQL NULL instead of empty text. On
    // a later sign-in this also clears a value the provider no longer gives.
    soci::indicator avatar_ind = user.avatar_url ? soci::i_ok : soci::i_null;
    const std::string avatar = user.avatar_url.value_or("");
    soci::indicator name_ind = user.name.empty() ? soci::i_null : soci::i_ok;
    call.sql << "SELECT id FROM accounts WHERE provider_id = :p AND deleted = 0", soci::into(id), soci::use(user.id);
    if (call.sql.got_data()) {
        // The account's own name is left out on purpose of the update: the number it got at the
        // first sign-in, or a later rename, stays.
        call.sql << "UPDATE accounts SET discord_username = :d, avatar_url = :v WHERE id = :i",
            soci::use(user.name, name_ind), soci::use(avatar, avatar_ind), soci::use(id);
        return id;
    }
    auto made = new_id('u');
    if (!made) return zvk_core::fail(made.error().text());
    const std::string name = unique_name(call, user.name);
    // `name` is the unique one and discord_username the provider's, so they may differ. A first
    // sign-in gives the role 'player', whatever the provider sent.
    call.sql << "INSERT INTO accounts (id, name, role, discord_username, joined, provider_id, avatar_url)"
                " VALUES (:i, :n, 'player', :d, :j, :p, :v)",
        soci::use(*made), soci::use(name), soci::use(user.name, name_ind), soci::use(call.now), soci::use(user.id),
        soci::use(avatar, avatar_ind);
    return *made;
}

// The provider's avatar, fetched, decoded and written afresh; none when
// any step fails (the sign-in goes on without it).
std::optional<std::string> provider_picture(const Call& call, const oauth::ProviderUser& user) {
    if (!user.avatar_url) return std::nullopt;
    auto bytes = oauth::fetch_avatar(*user.avatar_url, call.settings.max_picture);
    if (!bytes) return std::nullopt;
    // Only the re-encoded picture goes on to the database; the fetched bytes are dropped here.
    auto png = reencode_picture(*bytes);
    if (!png) return std::nullopt;
    return base64(*png);
}

}  // namespace

// Keeps the launcher's port and challenge in the state's row, so the provider has to carry nothing
// but the state. The plain state leaves in the redirect, and the row holds its hash.
http::Answer sign_in(Call& call) {
    const auto& oauth = call.settings.oauth;
    // The secret pointer is null when the store was started with an empty secret, so both halves
    // of the provider's registration are needed.
    if (oauth.client_id.empty() || !call.oauth_secret) return failure_page(503, "This store does not offer sign-in.");
    const auto port_text = query(call, "port");
    const auto port = loopback_port(port_text ? decimal(*port_text) : std::nullopt);
    if (!port) return failure_page(400, "The sign-in address names no port from 1024 to 65535.");
    const auto challenge = query(call, "challenge");
    if (!challenge || challenge->size() != challenge_size || !is_b64url(*challenge))
        return failure_page(400, "The sign-in address has no proof-key challenge of 43 base64url characters.");
    auto state = new_b64url_secret();
    if (!state) return failure_page(500, "The store has no random numbers; try again.");
    const std::string hash = sha256_hex(*state), expires = stamp_seconds_after(call.now, state_seconds);
    const int port_number = static_cast<int>(*port);
    db::WriteTransaction tr(call.sql, call.backend);
    // Each new start sweeps out expired states and codes, so abandoned sign-ins do not pile up.
    call.sql << "DELETE FROM sign_in_states WHERE expires <= :n", soci::use(call.now);
    call.sql << "DELETE FROM sign_in_codes WHERE expires <= :n", soci::use(call.now);
    call.sql << "INSERT INTO sign_in_states (state_hash, port, challenge, expires) VALUES (:h, :p, :c, :e)",
        soci::use(hash), soci::use(port_number), soci::use(*challenge), soci::use(expires);
    // The row must be committed before the browser is sent off, as its return may reach another
    // store process.
    tr.commit();
    return redirect(oauth::authorize_address(oauth, *state));
}

// Works in two write transactions, one to spend the state and one to store the account and code,
// with the provider's slow requests between them so that neither is held open during network
// calls.
http::Answer provider_return(Call& call) {
    const auto& oauth = call.settings.oauth;
    if (oauth.client_id.empty() || !call.oauth_secret) return failure_page(503, "This store does not offer sign-in.");
    const auto state = query(call, "state");
    if (!state || state->size() != challenge_size || !is_b64url(*state))
        return failure_page(400, "This sign-in was not started by this store.");
    const std::string state_hash = sha256_hex(*state);
    int port_number = 0;
    std::string challenge;
    {
        // The state is spent whatever follows, so that a return is never
        // taken twice.
        db::WriteTransaction tr(call.sql, call.backend);
        // The check and the mark are one statement, so of two returns arriving together just one
        // sees an affected row.
        soci::statement spend = (call.sql.prepare << "UPDATE sign_in_states SET used = 1"
                                                     " WHERE state_hash = :h AND used = 0 AND expires > :n",
                                 soci::use(state_hash), soci::use(call.now));
        spend.execute(true);
        if (spend.get_affected_rows() != 1)
            return failure_page(400, "This sign-in was not started by this store, was already used or took too long.");
        call.sql << "SELECT port, challenge FROM sign_in_states WHERE state_hash = :h", soci::into(port_number),
            soci::into(challenge), soci::use(state_hash);
        // Committed before the provider is asked, so the state stays spent if a later step fails.
        tr.commit();
    }
    // Checked again because the final redirect is built from this number. The test for more than 0
    // keeps a negative value from becoming a huge unsigned one.
    const auto port = loopback_port(port_number > 0 ? std::optional<std::uint64_t>(port_number) : std::nullopt);
    if (!port) return failure_page(500, "The store lost this sign-in; try again.");
    // Looked at after the state is spent, so a cancelled sign-in has to begin again from the
    // launcher.
    if (query(call, "error")) return failure_page(400, "The sign-in was cancelled at the provider.");
    const auto code = query(call, "code");
    if (!code || code->empty() || code->size() > max_provider_code)
        return failure_page(400, "The provider sent no sign-in code.");

    auto access = oauth::fetch_access_token(oauth, *call.oauth_secret, *code);
    if (!access) return failure_page(502, access.error());
    auto user = oauth::fetch_user(oauth, *access);
    if (!user) return failure_page(502, user.error());

    const auto picture = provider_picture(call, *user);

    auto one_time = new_b64url_secret();
    if (!one_time) return failure_page(500, "The store has no random numbers; try again.");
    const std::string code_hash = sha256_hex(*one_time), expires = stamp_seconds_after(call.now, code_seconds);
    db::WriteTransaction tr(call.sql, call.backend);
    auto account = account_for(call, *user);
    if (!account) return failure_page(500, account.error());
    // Delete and insert replace the account's one picture. Without a new picture, an earlier one
    // is left in place.
    if (picture) {
        call.sql << "DELETE FROM provider_avatars WHERE account_id = :a", soci::use(*account);
        call.sql << "INSERT INTO provider_avatars (account_id, data) VALUES (:a, :d)", soci::use(*account),
            soci::use(*picture);
    }
    // Copies the challenge and the state's hash into the code's row, so the exchange does not
    // depend on the state's row, which a sweep may have removed by then.
    call.sql << "INSERT INTO sign_in_codes (code_hash, account_id, challenge, state_hash, expires)"
                " VALUES (:h, :a, :c, :s, :e)",
        soci::use(code_hash), soci::use(*account), soci::use(challenge), soci::use(state_hash), soci::use(expires);
    tr.commit();
    // Built from the checked port alone: nothing of the request names the
    // host, so the browser can be sent nowhere but this machine.
    return redirect(fmt::format("http://127.0.0.1:{}/signed-in?code={}&state={}", *port, *one_time, *state));
}

http::Answer exchange_code(Call& call) {
    auto body = object_body(call);
    // A body that object_body refuses gets the same 401 as a wrong code, not its own error.
    if (body.refused) return code_refused();
    // A missing member or one of another type gives nullopt, so {"code": 1} is refused instead of
    // making get throw.
    const auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = body.value.find(key);
        if (it == body.value.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    const auto code = text("code"), state = text("state"), verifier = text("verifier");
    // Proof-key verifiers are 43 to 128 characters.
    if (!code || !state || !verifier || code->size() != challenge_size || verifier->size() < 43 ||
        verifier->size() > 128)
        return code_refused();
    const std::string code_hash = sha256_hex(*code);
    std::string account_id, challenge, state_hash, expires;
    // Starts as spent, so the code is usable only when the row itself says 0.
    int used = 1;
    db::WriteTransaction tr(call.sql, call.backend);
    call.sql << "SELECT account_id, challenge, state_hash, expires, used FROM sign_in_codes WHERE code_hash = :h",
        soci::into(account_id), soci::into(challenge), soci::into(state_hash), soci::into(expires), soci::into(used),
        soci::use(code_hash);
    // The stamps are compared as text, which needs a format that sorts in time order. A code whose
    // expiry equals now is already refused.
    if (!call.sql.got_data() || used != 0 || expires <= call.now) return code_refused();
    // Any attempt spends the code, a wrong verifier too: a stolen code
    // gets one guess and nothing more.
    call.sql << "UPDATE sign_in_codes SET used = 1 WHERE code_hash = :h", soci::use(code_hash);
    const bool state_ok = constant_time_equal(sha256_hex(*state), state_hash);
    // The launcher sent the hash of its verifier at the start and shows the verifier itself only
    // here; hashing it the same way must give the stored challenge.
    const bool proof_ok = constant_time_equal(b64url(sha256_bytes(*verifier)), challenge);
    auto account = read_account(call.sql, account_id);
    if (!state_ok || !proof_ok || !account) {
        // The refusal commits too, or the mark that spends the code would not be kept.
        tr.commit();
        return code_refused();
    }
    auto token = new_token();
    if (!token) return http::error_answer(500, token.error().text());
    const std::string token_hash = sha256_hex(*token);
    // last_used starts at the creation time, so a token that is never used still has a point from
    // which its idle time runs.
    call.sql << "INSERT INTO tokens (token_hash, account_id, created, last_used) VALUES (:h, :a, :c, :u)",
        soci::use(token_hash), soci::use(account_id), soci::use(call.now), soci::use(call.now);
    tr.commit();
    // The one place the plain token is given out; the table has just its hash, so it cannot be
    // shown again.
    return no_store(http::json_answer(200, {{"token", *token}, {"account", me_json(call, *account)}}));
}

http::Answer log_out(Call& call) {
    if (!call.account) return need_sign_in();
    const auto hash = bearer_hash(call.request.authorization);
    // An account on the call means its bearer token was found, so the same header gives a hash
    // here. Other sessions of the account keep their own rows.
    call.sql << "DELETE FROM tokens WHERE token_hash = :h", soci::use(*hash);
    return http::no_content();
}

}  // namespace zvk_store::routes
