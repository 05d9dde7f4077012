#pragma once
// A host of an online match for tests of the joining game: it speaks the
// datagrams itself, on loopback, from a plan: the set-up bytes of its
// welcome, the one input record it sends for every frame, a frame after
// which it sends no new frames (but goes on talking), and a goodbye. It
// puts no checksums in its frames, so the joiner never finds it out of
// step. Runs on a thread of its own until the plan's time is up or the
// joiner says goodbye.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "zvk_net/clock.hpp"
#include "zvk_net/udp.hpp"
#include "zvk_net/wire.hpp"

namespace zvk_testing {

struct PeerPlan {
    std::string setup;
    std::uint8_t delay = 1;
    std::vector<std::uint8_t> record = std::vector<std::uint8_t>(36, 0);
    std::optional<std::uint32_t> frames_until;            // no new frames from this frame on
    std::optional<std::uint32_t> bye_at;                  // says goodbye once the joiner ran this frame
    std::string bye_reason = "left the game";
    zvk_net::Duration limit = std::chrono::seconds(30);
};

class OnlinePeer {
public:
    // Binds a loopback IPv4 port and starts the thread.
    explicit OnlinePeer(PeerPlan plan);
    OnlinePeer(const OnlinePeer&) = delete;
    OnlinePeer& operator=(const OnlinePeer&) = delete;
    ~OnlinePeer();

    std::uint16_t port() const { return port_; }
    // Waits for the thread's end; `stop` ends it first.
    void finish();
    void stop() { stop_ = true; }

    // What happened, read after `finish`.
    bool welcomed = false;
    bool started = false;
    std::uint32_t ran = 0;
    std::optional<std::string> joiner_bye;
    // Every datagram the peer sent, encoded: seeds for the fuzz target.
    std::vector<zvk_net::wire::Bytes> sent;

private:
    void loop();
    void send(const zvk_net::wire::Message& message);

    PeerPlan plan_;
    zvk_net::udp::Socket socket_;
    std::uint16_t port_ = 0;
    std::optional<zvk_net::udp::Address> joiner_;
    std::uint32_t token_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace zvk_testing
