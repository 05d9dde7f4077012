#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> net_datagram_seeds();

// The same datagrams as the decoder's: the session reads what it reads.
std::vector<Seed> seeds_net_session() { return net_datagram_seeds(); }

}  // namespace zvk_fuzz
