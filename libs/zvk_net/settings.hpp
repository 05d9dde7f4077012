#pragma once
// Where online play looks outside the machine: the STUN servers asked for
// the public address, the public addresses whose routes name the local
// interface (nothing is sent to them) and the SSDP search address.

#include <string>
#include <vector>

#include "zvk_net/udp.hpp"

namespace zvk_net {

struct NetSettings {
    // Host name, colon and port, asked in order.
    std::vector<std::string> stun_servers = {
        "stun.l.google.com:19302",
        "stun.cloudflare.com:3478",
        "stun1.l.google.com:19302",
    };
    std::string public_ipv4 = "1.1.1.1";
    std::string public_ipv6 = "2606:4700:4700::1111";
    udp::Address ssdp = udp::Address::v4(0xEFFFFFFA, 1900);  // 239.255.255.250:1900

    // The defaults, with ZVK_STUN_SERVERS (a comma-separated list, empty
    // for none) in place of the servers when it is set.
    static NetSettings standard();
};

// The comma-separated list's entries, trimmed, empty ones left out.
std::vector<std::string> split_servers(const std::string& list);

}  // namespace zvk_net
