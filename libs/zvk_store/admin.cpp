/*
 * Creates accounts and tokens and changes roles directly in the database. Each function that
 * writes takes a session from the pool and turns a database exception into error text, so callers
 * need only check the Result. make_account stores the account row first and then calls make_token,
 * which looks that row up again in a session of its own.
 */
#include "zvk_store/admin.hpp"

#include <fmt/format.h>

#include "zvk_store/service.hpp"
#include "zvk_store/tokens.hpp"

namespace zvk_store {

bool valid_role(const std::string& role) { return role == "player" || role == "reviewer" || role == "admin"; }

zvk_core::Result<std::string, std::string> make_token(db::Database& database, const std::string& id) {
    auto token = new_token();
    if (!token) return zvk_core::fail(token.error().text());
    // The session is declared before the transaction, so an early return rolls back first and only
    // then gives the connection back to the pool.
    try {
        soci::session sql(database.pool());
        const std::string hash = sha256_hex(*token), now = stamp_now();
        db::WriteTransaction tr(sql, database.backend());
        if (!read_account(sql, id)) return zvk_core::fail(fmt::format("no account {}", id));
        sql << "INSERT INTO tokens (token_hash, account_id, created) VALUES (:h, :a, :c)", soci::use(hash), soci::use(id),
            soci::use(now);
        tr.commit();
    } catch (const std::exception& e) {
        return zvk_core::fail(std::string(e.what()));
    }
    // The caller gets the plain token here; the row holds only its hash, so the token can't be
    // read back later.
    return *token;
}

zvk_core::Result<NewAccount, std::string> make_account(db::Database& database, const std::string& name,
                                                       const std::string& role) {
    if (!valid_role(role)) return zvk_core::fail(fmt::format("{} is none of player, reviewer and admin", role));
    if (name.empty()) return zvk_core::fail(std::string("the account needs a name"));
    auto id = new_id('u');
    if (!id) return zvk_core::fail(id.error().text());
    try {
        soci::session sql(database.pool());
        const std::string now = stamp_now();
        sql << "INSERT INTO accounts (id, name, role, joined) VALUES (:i, :n, :r, :j)", soci::use(*id), soci::use(name),
            soci::use(role), soci::use(now);
    } catch (const std::exception& e) {
        return zvk_core::fail(std::string(e.what()));
    }
    // The session above has ended with its block. That matters for a pool of one, as the admin
    // command opens: make_token would otherwise wait for a session this function still held.
    auto token = make_token(database, *id);
    if (!token) return zvk_core::fail(token.error());
    return NewAccount{*id, *token};
}

zvk_core::Result<void, std::string> set_role(db::Database& database, const std::string& id, const std::string& role) {
    if (!valid_role(role)) return zvk_core::fail(fmt::format("{} is none of player, reviewer and admin", role));
    try {
        soci::session sql(database.pool());
        // An UPDATE that matches no row succeeds silently, so an unknown id has to be caught by
        // this lookup.
        if (!read_account(sql, id)) return zvk_core::fail(fmt::format("no account {}", id));
        sql << "UPDATE accounts SET role = :r WHERE id = :i", soci::use(role), soci::use(id);
    } catch (const std::exception& e) {
        return zvk_core::fail(std::string(e.what()));
    }
    return {};
}

}  // namespace zvk_store
