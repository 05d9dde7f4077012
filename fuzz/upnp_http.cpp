// A router's HTTP answer as it arrives, chunked or not, and a SOAP answer's
// error fields read from its body.
#include "zvk_net/upnp/description.hpp"
#include "zvk_net/upnp/http.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zvk_net::upnp;
    if (auto answer = parse_http({data, size})) {
        // Joined chunks never grow past what came (each replacement
        // character stands for at least one byte, three at most).
        if (answer->body.size() > size * 3) __builtin_trap();
        (void)tag(answer->body, "errorCode");
        (void)tag(answer->body, "NewExternalIPAddress");
    }
    return 0;
}
