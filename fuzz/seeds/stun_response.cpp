/*
 * Builds answers to a single binding request, so that the seeds differ only in their attributes
 * and message type. An answer is made from the request's own bytes.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/stun_responder.hpp"
#include "zvk_net/stun/stun.hpp"

namespace zvk_fuzz {

// The tests' answers: XOR-mapped, plain, both, an unknown attribute, an
// error response.
std::vector<Seed> seeds_stun_response() {
    using zvk_testing::stun_ipv4_value;
    using zvk_testing::stun_response;
    const auto r = zvk_net::stun::binding_request(zvk_net::stun::make_transaction_id());
    const std::vector<std::uint8_t> req(r.begin(), r.end());
    const auto plain = stun_ipv4_value(0x01020304, 1111, false);
    const auto xored = stun_ipv4_value(0x05060708, 2222, true);
    // A zero byte, family 2 for IPv6, and port 0x1234.
    std::vector<std::uint8_t> v6 = {0, 2, 0x12, 0x34};
    // Sixteen bytes of 1 follow the 4 above as the address, since an IPv6 value is 20 bytes long.
    v6.resize(20, 1);
    return {
        seed("xor", stun_response(req, {{0x0020, xored}})),
        seed("plain", stun_response(req, {{0x0001, plain}})),
        seed("both", stun_response(req, {{0x0001, plain}, {0x0020, xored}})),
        seed("ipv6", stun_response(req, {{0x0020, v6}})),
        seed("other", stun_response(req, {{0x8022, {'s', 'r', 'v'}}, {0x0020, xored}})),
        seed("error", stun_response(req, {{0x0009, {0, 0, 4, 0}}}, 0x0111)),
    };
}

}  // namespace zvk_fuzz
