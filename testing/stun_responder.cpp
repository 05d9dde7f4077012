/*
 * Answers STUN Binding requests over UDP from a background thread and builds the response bytes
 * for it. The constructor binds the socket and then starts the thread, which loops on short
 * receives until the destructor sets the stop flag. The two builders stand alone, so a test can
 * also make responses of its own.
 */
#include "testing/stun_responder.hpp"

#include <arpa/inet.h>

#include <array>
#include <chrono>
#include <cstring>

namespace zvk_testing {
namespace {

// High byte first, the network order that STUN uses.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

}  // namespace

std::vector<std::uint8_t> stun_ipv4_value(std::uint32_t ip, std::uint16_t port, bool xored) {
    if (xored) {
        port ^= 0x2112;
        ip ^= 0x2112A442;
    }
    std::vector<std::uint8_t> v = {0, 1};
    put16(v, port);
    for (int i = 3; i >= 0; --i) v.push_back(static_cast<std::uint8_t>(ip >> (8 * i)));
    return v;
}

std::vector<std::uint8_t> stun_response(std::span<const std::uint8_t> request,
                                        const std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>& attributes,
                                        std::uint16_t type) {
    std::vector<std::uint8_t> body;
    for (const auto& [t, value] : attributes) {
        put16(body, t);
        // The length leaves out the padding, while the body length in the header counts it: a
        // 5-byte value is noted as 5 but takes 8.
        put16(body, static_cast<std::uint16_t>(value.size()));
        body.insert(body.end(), value.begin(), value.end());
        while (body.size() % 4) body.push_back(0);
    }
    std::vector<std::uint8_t> out;
    put16(out, type);
    put16(out, static_cast<std::uint16_t>(body.size()));
    out.insert(out.end(), {0x21, 0x12, 0xA4, 0x42});
    // Bytes 8 to 19 are the transaction ID, by which a client matches the answer; a shorter
    // request is filled up with zeros.
    for (std::size_t i = 8; i < 20; ++i) out.push_back(i < request.size() ? request[i] : 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

StunResponder::StunResponder(int port_shift, bool silent) : port_shift_(port_shift), silent_(silent) {
    socket_ = zvk_net::udp::Socket::bind(zvk_net::udp::Address::loopback_v4(0)).value();
    address_ = socket_.local_address().value();
    (void)socket_.set_read_timeout(std::chrono::milliseconds(10));
    // Started last, since serve() uses the socket at once.
    thread_ = std::thread([this] { serve(); });
}

StunResponder::~StunResponder() {
    // The flag must be set before the join. The read timeout lets the loop see it even when no
    // packet comes.
    stop_ = true;
    thread_.join();
}

void StunResponder::serve() {
    std::array<std::uint8_t, 576> buffer;
    while (!stop_) {
        auto got = socket_.receive_from(buffer);
        if (!got || !*got) continue;
        const auto& r = **got;
        // Takes only a bare 20-byte header of type 0x0001; a request with attributes is neither
        // counted nor answered.
        if (r.size != 20 || buffer[0] != 0 || buffer[1] != 1) continue;
        // Counted before the silent check, so a test can see requests that got no answer.
        ++requests_;
        if (silent_ || r.from.ipv6()) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(r.from.raw());
        const auto port = static_cast<std::uint16_t>(r.from.port() + port_shift_);
        const auto answer = stun_response(std::span(buffer).first(20),
                                          {{0x0020, stun_ipv4_value(ntohl(in->sin_addr.s_addr), port, true)}});
        (void)socket_.send_to(answer, r.from);
    }
}

}  // namespace zvk_testing
