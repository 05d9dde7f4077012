// An SSDP answer from anyone on the network: its location header parsed
// as a URL, and the same text as a reference joined to a router's URL.
#include <string_view>

#include "zvk_core/text.hpp"
#include "zvk_net/upnp/discover.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zvk_net::upnp;
    const std::string answer = zvk_core::utf8_lossy({data, size});
    if (auto url = location_of(answer)) {
        if (!url->path.starts_with('/')) __builtin_trap();
        auto again = Url::parse("http://" + (url->host.find(':') != std::string::npos ? "[" + url->host + "]"
                                                                                        : url->host) +
                                ":" + std::to_string(url->port) + url->path);
        (void)again;
    }
    const Url base{"192.168.1.1", "/rootDesc.xml", 5000};
    if (auto joined = Url::join(base, answer))
        if (!joined->path.starts_with('/')) __builtin_trap();
    return 0;
}
