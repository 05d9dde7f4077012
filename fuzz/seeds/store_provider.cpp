/*
 * Seeds the provider's answers: a token reply, a user with a string id, and one with a number id
 * and null avatar.
 */
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_store_provider() {
    return text_seeds({{"token", R"({"access_token":"abc","token_type":"Bearer","expires_in":600})"},
                       {"user", R"({"id":"80351110224678912","username":"Nelly","avatar":"8342729096ea3675442027381ff50dfe"})"},
                       {"user_number_id", R"({"id":42,"username":"\u001bRed","avatar":null})"}});
}

}  // namespace zvk_fuzz
