// A device description as any device on the network may serve it: the
// WAN service found in it must be one of the three and keep a control URL
// that Url could have parsed.
#include <algorithm>
#include <string_view>

#include "zvk_net/upnp/description.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zvk_net::upnp;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Url at{"192.168.1.1", "/rootDesc.xml", 5000};
    if (auto service = find_service(text, at)) {
        if (std::find(wan_services.begin(), wan_services.end(), service->type) == wan_services.end()) __builtin_trap();
        if (!service->control.path.starts_with('/')) __builtin_trap();
    }
    (void)tag(text, "URLBase");
    return 0;
}
