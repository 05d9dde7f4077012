/*
 * Plays the host of a lockstep match over one loopback socket, on a thread that runs loop. The
 * first hello fixes the joiner's address and token; then the welcome is repeated until a loaded
 * message is answered with a start, and frames flow until a goodbye, the time limit or a stop.
 * Datagrams go out through send, which also keeps copies. The public result fields are plain data
 * written by that thread, so they may be read only once finish has returned.
 */
#include "testing/online_peer.hpp"

#include <array>
#include <variant>

#include "zvk_net/lockstep.hpp"

namespace zvk_testing {

namespace {

using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace wire = zvk_net::wire;
namespace udp = zvk_net::udp;

}  // namespace

// When the bind fails, the port stays 0 and no thread exists, so finish returns at once.
OnlinePeer::OnlinePeer(PeerPlan plan) : plan_(std::move(plan)) {
    auto socket = udp::Socket::bind(udp::Address::loopback_v4(0));
    if (!socket) return;
    // The short read timeout lets the loop look at stop_ and its send timers even when nothing
    // arrives.
    socket_ = std::move(*socket);
    (void)socket_.set_read_timeout(1ms);
    port_ = socket_.local_address().value().port();
    thread_ = std::thread([this] { loop(); });
}

// The flag comes before the join; otherwise destruction could wait for the whole plan limit.
OnlinePeer::~OnlinePeer() {
    stop_ = true;
    finish();
}

void OnlinePeer::finish() {
    if (thread_.joinable()) thread_.join();
}

void OnlinePeer::send(const wire::Message& message) {
    if (!joiner_) return;
    wire::Bytes bytes = wire::encode(token_, message);
    (void)socket_.send_to(bytes, *joiner_);
    // Copies stop at 64 but sending goes on. The bytes are moved only after send_to has used them.
    if (sent.size() < 64) sent.push_back(std::move(bytes));
}

void OnlinePeer::loop() {
    const auto until = Steady::now() + plan_.limit;
    std::array<std::uint8_t, wire::receive_size> buffer;
    zvk_net::lockstep::Lockstep lockstep = zvk_net::lockstep::Lockstep::create(plan_.record.size(), plan_.delay);
    std::optional<Steady::time_point> welcome_sent;
    Steady::time_point frames_sent{};

    while (!stop_ && Steady::now() < until) {
        auto got = socket_.receive_from(buffer);
        // A read may fail or bring no datagram, and the size test keeps first(r.size) inside the
        // buffer.
        if (got && *got && (*got)->size <= buffer.size()) {
            const udp::Received& r = **got;
            if (auto decoded = wire::decode(std::span(buffer).first(r.size))) {
                // Only the first hello counts; later ones cannot change the address or token.
                if (const auto* hello = std::get_if<wire::Hello>(&decoded->message); hello && !joiner_) {
                    joiner_ = r.from;
                    token_ = hello->token;
                }
                if (joiner_ && decoded->value == token_) {
                    // Each loaded message gets a start, so a joiner that repeats it recovers from
                    // a lost reply.
                    if (std::holds_alternative<wire::Loaded>(decoded->message)) {
                        send(wire::Start{plan_.delay});
                        started = true;
                    } else if (const auto* frames = std::get_if<wire::Frames>(&decoded->message)) {
                        lockstep.receive(*frames);
                    } else if (const auto* bye = std::get_if<wire::Bye>(&decoded->message)) {
                        joiner_bye = bye->reason;
                        return;
                    }
                }
            }
        }
        if (!joiner_) continue;
        const auto now = Steady::now();
        if (!started) {
            if (!welcome_sent || now - *welcome_sent >= 250ms) {
                send(wire::Welcome{wire::Bytes(plan_.setup.begin(), plan_.setup.end())});
                welcomed = true;
                welcome_sent = now;
            }
            continue;
        }
        // Both frames of a tick known: the tick counts as run here.
        while (lockstep.local_frame(lockstep.ran()) && lockstep.remote_frame(lockstep.ran())) lockstep.advance(0);
        ran = lockstep.ran();
        const bool frames_go_on = !plan_.frames_until || lockstep.local_end() < *plan_.frames_until;
        // Fills the input delay ahead of the ticks run: with ran 5 and delay 1 it pushes until
        // local_end is above 6.
        while (frames_go_on && lockstep.local_end() <= std::uint64_t{lockstep.ran()} + plan_.delay)
            lockstep.push_input(plan_.record);
        // With bye_at 10 this waits for remote_end to reach 11. The goodbye goes out three times
        // because datagrams can be lost and no answer is awaited.
        if (plan_.bye_at && lockstep.remote_end() > *plan_.bye_at) {
            for (int i = 0; i < 3; ++i) send(wire::Bye{plan_.bye_reason});
            return;
        }
        // Sent every 20 ms even without new frames, so that ack and ran still reach the joiner
        // after frames_until. The record's length must fit the one-byte frame_len.
        if (now - frames_sent >= 20ms) {
            auto [first, bytes] = lockstep.outgoing(32);
            wire::Frames f;
            f.first = first;
            f.frame_len = static_cast<std::uint8_t>(plan_.record.size());
            f.frames = std::move(bytes);
            f.ack = static_cast<std::uint32_t>(lockstep.remote_end());
            f.ran = lockstep.ran();
            send(f);
            frames_sent = now;
        }
    }
}

}  // namespace zvk_testing
