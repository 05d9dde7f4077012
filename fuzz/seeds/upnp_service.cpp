#include "fuzz/seeds/seeds.hpp"
#include "zvk_net/upnp/description.hpp"

namespace zvk_fuzz {

// Descriptions like the tests' routers serve: services in both orders, a
// URLBase, prefixed and self-closing elements, an unclosed block.
std::vector<Seed> seeds_upnp_service() {
    const std::string ip1(zvk_net::upnp::wan_services[1]), ppp(zvk_net::upnp::wan_services[2]);
    auto service = [](const std::string& type, const std::string& control) {
        return "<service><serviceType>" + type + "</serviceType><controlURL>" + control + "</controlURL></service>";
    };
    const std::string open = "<?xml version=\"1.0\"?><root><URLBase>http://192.168.1.1:5000/</URLBase><serviceList>";
    return text_seeds({
        {"two-services", open + service(ppp, "/ppp") + service(ip1, "ctl/IPConn") + "</serviceList></root>"},
        {"prefixed", "<service><s:serviceType>" + ip1 + "</s:serviceType><controlURL>/c</controlURL></service>"},
        {"self-closing", "<service><serviceType/><controlURL>/c</controlURL></service>"},
        {"unclosed", "<service><serviceType>" + ip1 + "</serviceType><controlURL>http://[::1]:5/c"},
    });
}

}  // namespace zvk_fuzz
