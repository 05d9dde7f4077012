/*
 * Seeds request targets whose escapes differ: %20 in a query, %2E inside a path piece, and a bare
 * plus sign.
 */
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_store_target() {
    return text_seeds({{"catalogue", "/packs?sort=installs&page=1&q=cup%20hoops&kind=Visual"},
                       {"escaped_id", "/packs/a%2Eb"},
                       {"role", "/accounts/u0123/role"},
                       {"plus", "/collections?q=a+b&page=0"}});
}

}  // namespace zvk_fuzz
