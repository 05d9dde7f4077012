#pragma once
// A STUN server on 127.0.0.1 for the tests, on its own thread: it answers
// each Binding request with the sender's address in XOR-MAPPED-ADDRESS,
// the port moved by `port_shift` (a symmetric NAT's new mapping), or stays
// silent. Stops when dropped.

#include <atomic>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

#include "zvk_net/udp.hpp"

namespace zvk_testing {

// A Binding success response to `request`'s transaction ID, naming
// `mapped`: attributes as given (type, value), each padded.
std::vector<std::uint8_t> stun_response(std::span<const std::uint8_t> request,
                                        const std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>& attributes,
                                        std::uint16_t type = 0x0101);
// The XOR-MAPPED-ADDRESS (or plain MAPPED-ADDRESS) value of an IPv4 address.
std::vector<std::uint8_t> stun_ipv4_value(std::uint32_t ip, std::uint16_t port, bool xored);

class StunResponder {
public:
    explicit StunResponder(int port_shift = 0, bool silent = false);
    ~StunResponder();
    StunResponder(const StunResponder&) = delete;
    StunResponder& operator=(const StunResponder&) = delete;

    // "127.0.0.1:port", as a server list names it.
    std::string text() const { return address_.text(); }
    int requests() const { return requests_; }

private:
    void serve();
    zvk_net::udp::Socket socket_;
    zvk_net::udp::Address address_;
    int port_shift_ = 0;
    bool silent_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace zvk_testing
