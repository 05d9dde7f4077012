// Datagrams decoded and, when they are Frames, taken by a lockstep that
// runs a few ticks between them. What decodes must encode to the same
// message, and the lockstep must keep its bounds whatever the peer sends.
#include <algorithm>

#include "fuzz/net_records.hpp"
#include "zvk_net/lockstep.hpp"
#include "zvk_net/wire.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zvk_net;
    auto lock = lockstep::Lockstep::create(36, 3);
    std::vector<std::uint8_t> frame(36, 0);
    for (const auto& r : zvk_fuzz::net_records({data, size})) {
        auto decoded = wire::decode(r.datagram);
        if (!decoded) {
            (void)decoded.error().text();
            continue;
        }
        auto again = wire::decode(wire::encode(decoded->value, decoded->message));
        if (!again || !(*again == *decoded)) __builtin_trap();
        if (const auto* f = std::get_if<wire::Frames>(&decoded->message)) {
            lock.receive(*f);
            // The step byte: how many frames to push and ticks to run.
            for (int i = 0; i < (r.step & 3); ++i)
                if (lock.local_end() <= std::uint64_t{lock.ran()} + lock.delay()) lock.push_input(frame);
            for (int i = 0; i < (r.step >> 2 & 3); ++i)
                if (lock.remote_frame(lock.ran()) && lock.local_frame(lock.ran())) lock.advance(r.step);
            (void)lock.outgoing(r.step);
        }
        if (lock.remote_end() > std::uint64_t{lock.ran()} + lockstep::max_lead) __builtin_trap();
        if (lock.theirs().size() > lockstep::checksum_window || lock.ours().size() > lockstep::checksum_window)
            __builtin_trap();
        if (lock.acked() > lock.local_end()) __builtin_trap();
    }
    return 0;
}
