#pragma once
// Administration straight on the database, beside any running service:
// making an account with a fresh token, and setting an account's role.
// Never rate-limited; how tests and a first administrator get in.

#include <string>

#include "zvk_core/result.hpp"
#include "zvk_store/db/database.hpp"

namespace zvk_store {

struct NewAccount {
    std::string id;
    std::string token;  // shown once; only its SHA-256 is kept
};

bool valid_role(const std::string& role);

zvk_core::Result<NewAccount, std::string> make_account(db::Database& database, const std::string& name,
                                                       const std::string& role);
// A fresh token for an existing account.
zvk_core::Result<std::string, std::string> make_token(db::Database& database, const std::string& id);
zvk_core::Result<void, std::string> set_role(db::Database& database, const std::string& id, const std::string& role);

}  // namespace zvk_store
