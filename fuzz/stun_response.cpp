// A STUN answer as a server, or anyone who guessed the port, sends it:
// parsed against its own transaction ID (so that the walk over the
// attributes is reached) and against another, and its bytes read as an
// address value with and without the XOR key.
#include <array>
#include <cstring>

#include "zvk_net/stun/stun.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zvk_net;
    const std::span<const std::uint8_t> bytes(data, size);
    stun::TransactionId own{};
    if (size >= 20) std::memcpy(own.data(), data + 8, own.size());
    for (const auto& id : {own, stun::TransactionId{}}) {
        if (auto a = stun::parse_response(bytes, id)) {
            if (a->family() != AF_INET && a->family() != AF_INET6) __builtin_trap();
            (void)a->text();
        }
    }
    std::array<std::uint8_t, 16> key{};
    if (size >= 16) std::memcpy(key.data(), data, key.size());
    (void)stun::address(bytes, std::nullopt);
    (void)stun::address(bytes, key);
    return 0;
}
