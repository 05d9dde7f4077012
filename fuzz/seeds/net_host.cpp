#include "fuzz/net_records.hpp"
#include "fuzz/seeds/seeds.hpp"
#include "zvk_net/wire.hpp"

namespace zvk_fuzz {

// What reaches a waiting host: lobby queries, a greeting of its own build
// and of another, a punch, and a datagram that is not its kind.
std::vector<Seed> seeds_net_host() {
    using namespace zvk_net::wire;
    std::vector<std::uint8_t> lobby, join, other;
    for (std::uint8_t i = 0; i < 6; ++i) record(lobby, i, encode(0, Query{i}));
    record(join, 1, encode(0, Ping{0}));
    record(join, 1, encode(9, Hello{"0.1.4/1", 9, {1, 2}}));
    record(other, 2, encode(9, Hello{"0.1.3", 9, {}}));
    record(other, 2, encode(9, Hello{"0.1.3", 9, {}}));
    record(other, 3, {reinterpret_cast<const std::uint8_t*>("ZVKN"), 4});
    return {seed("lobby", lobby), seed("join", join), seed("other-build", other)};
}

}  // namespace zvk_fuzz
