/*
 * Builds the network settings, with ZVK_STUN_SERVERS, when set, split into the list that replaces
 * the built-in servers.
 */
#include "zvk_net/settings.hpp"

#include <cstdlib>
#include <string_view>

#include "zvk_core/text.hpp"

namespace zvk_net {
std::vector<std::string> split_servers(const std::string& list) {
    std::vector<std::string> out;
    std::string_view rest = list;
    while (true) {
        const auto comma = rest.find(',');
        // At the last entry `comma` is npos, and substr then takes all that is left.
        const auto entry = zvk_core::trim_white_space(rest.substr(0, comma));
        if (!entry.empty()) out.emplace_back(entry);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}

NetSettings NetSettings::standard() {
    NetSettings s;
    if (const char* list = std::getenv("ZVK_STUN_SERVERS")) s.stun_servers = split_servers(list);
    return s;
}

}  // namespace zvk_net
