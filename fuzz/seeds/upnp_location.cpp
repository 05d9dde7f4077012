/*
 * Varies just the LOCATION URL between otherwise equal answers: an IPv4 host, a bracketed IPv6
 * host, no port, a colon with no digits after it, and https.
 */
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

// SSDP answers with the URL shapes the tests parse.
std::vector<Seed> seeds_upnp_location() {
    auto answer = [](const std::string& location) {
        return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: upnp:rootdevice\r\nLOCATION: " + location +
               "\r\n\r\n";
    };
    return text_seeds({
        {"ipv4", answer("http://192.168.1.1:5000/rootDesc.xml")},
        {"ipv6", answer("http://[::1]:5000/x")},
        {"no-port", answer("http://192.168.1.1")},
        {"empty-port", answer("http://h:")},
        {"https", answer("https://h/")},
    });
}

}  // namespace zvk_fuzz
