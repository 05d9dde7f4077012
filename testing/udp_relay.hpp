#pragma once
// A UDP forwarder on loopback between two endpoints, a and b: a sends to
// `for_a()` and the relay passes it on to b from `for_b()`, and back. It
// drops, duplicates and delays datagrams at set rates (random delays
// reorder them), seeded so that a run repeats, counts what reaches it by
// kind, and can cut the line. Driven by `pump` from the test's loop.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "zvk_net/clock.hpp"
#include "zvk_net/udp.hpp"

namespace zvk_testing {

struct RelayRates {
    double drop = 0;       // share of datagrams lost
    double duplicate = 0;  // share of the rest sent twice
    zvk_net::Duration max_delay{};  // each copy waits a random time up to this
};

class UdpRelay {
public:
    enum Side { A = 0, B = 1 };

    // Binds two sockets on the loopback address of the endpoints' family.
    static zvk_net::udp::Result<UdpRelay> open(zvk_net::udp::Address a, zvk_net::udp::Address b, RelayRates rates,
                                               std::uint64_t seed, std::shared_ptr<const zvk_net::Clock> clock);

    const zvk_net::udp::Address& for_a() const { return near_[A]; }
    const zvk_net::udp::Address& for_b() const { return near_[B]; }

    // Takes in what is pending on both sockets and sends what is due.
    void pump();
    // While cut, everything reaching the relay is dropped.
    void cut(bool on) { cut_ = on; }
    // The next `count` datagrams of wire kind `kind` are dropped, from
    // either side.
    void drop_next(std::uint8_t kind, int count) { drop_next_[kind] = count; }
    // Datagrams that reached the relay from `side`, by wire kind (0 for
    // one that does not decode).
    std::uint64_t seen(Side from, std::uint8_t kind) const { return seen_[from][kind]; }
    // Copies of them sent on so far, duplicates included.
    std::uint64_t passed(Side from, std::uint8_t kind) const { return passed_[from][kind]; }

private:
    struct Pending {
        zvk_net::Instant due;
        std::uint64_t order;
        Side to;
        std::uint8_t kind;
        std::vector<std::uint8_t> bytes;
    };
    double chance();
    zvk_net::Duration delay();
    void take(Side from, std::vector<std::uint8_t> bytes, zvk_net::Instant now);

    std::array<zvk_net::udp::Socket, 2> sockets_;
    std::array<zvk_net::udp::Address, 2> near_;
    std::array<zvk_net::udp::Address, 2> far_;
    RelayRates rates_;
    std::uint64_t rng_ = 0;
    std::uint64_t order_ = 0;
    std::shared_ptr<const zvk_net::Clock> clock_;
    std::vector<Pending> queue_;
    std::array<std::array<std::uint64_t, 256>, 2> seen_{};
    std::array<std::array<std::uint64_t, 256>, 2> passed_{};
    std::array<int, 256> drop_next_{};
    bool cut_ = false;
};

}  // namespace zvk_testing
