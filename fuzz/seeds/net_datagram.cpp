/*
 * Encodes one message of each kind into a seed with a single record, then strings eight Frames
 * messages together as the records of one further seed.
 */
#include "fuzz/net_records.hpp"
#include "fuzz/seeds/seeds.hpp"
#include "zvk_net/wire.hpp"

namespace zvk_fuzz {

// One datagram of every kind, and a short exchange of Frames.
std::vector<Seed> net_datagram_seeds() {
    using namespace zvk_net::wire;
    std::vector<Seed> out;
    const std::vector<std::pair<std::string, Message>> kinds = {
        {"hello", Hello{"0.1.4/1", 9, {1, 2}}}, {"welcome", Welcome{{3, 4, 5}}}, {"loaded", Loaded{77}},
        {"ping", Ping{1}}, {"pong", Pong{1}}, {"start", Start{3}}, {"bye", Bye{"left the game"}},
        {"query", Query{5}}, {"about", About{"0.1.4/1", {6}, 5}},
    };
    for (const auto& [name, m] : kinds) {
        std::vector<std::uint8_t> bytes;
        record(bytes, 0, encode(9, m));
        out.push_back(seed(name, bytes));
    }
    std::vector<std::uint8_t> play;
    for (std::uint32_t t = 0; t < 8; ++t) {
        Frames f;
        f.first = t * 2;
        f.frame_len = 36;
        // Three frames of 36 bytes, filled with t. As first moves by 2, neighbours overlap by one:
        // t = 1 covers 2 to 4, t = 2 covers 4 to 6.
        f.frames.assign(3 * 36, static_cast<std::uint8_t>(t));
        f.ack = t + 3;
        f.ran = t;
        // Left out at t = 0, where t - 1 would wrap to 4294967295.
        if (t > 0) f.checksum = TickChecksum{t - 1, t * 11};
        f.stamp = t * 41;
        if (t % 2) f.echo = Echo{t * 40, 3};
        record(play, static_cast<std::uint8_t>(t * 5), encode(9, f));
    }
    out.push_back(seed("frames", play));
    return out;
}

std::vector<Seed> seeds_net_datagram() { return net_datagram_seeds(); }

}  // namespace zvk_fuzz
