/*
 * Seeds settings text with plain limits, with a nested OAuth block, and as an empty pair of
 * brackets naming no field.
 */
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_store_settings() {
    return text_seeds({{"limits", "StoreSettings(max_body: 1048576, threads: 4, writes_per_minute_account: 60)"},
                       {"oauth", "StoreSettings(oauth: OAuth(client_id: \"1\", scopes: \"identify\", secret_file: \"s\"))"},
                       {"empty", "()"}});
}

}  // namespace zvk_fuzz
