/*
 * Picks the service that maps ports out of a router's device description. tag is a small scanner,
 * not an XML parser: it steps from one '<' to the next '>' and returns raw text, entities
 * included. find_service runs it inside one service block at a time, so that a type is paired with
 * the control URL of its own block.
 */
#include "zvk_net/upnp/description.hpp"

#include <algorithm>

#include "zvk_core/text.hpp"

namespace zvk_net::upnp {

std::optional<std::string> tag(std::string_view text, std::string_view name) {
    std::size_t at = 0;
    while (true) {
        const auto open = text.find('<', at);
        if (open == std::string_view::npos) return std::nullopt;
        const auto close = text.find('>', open + 1);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view inside = text.substr(open + 1, close - open - 1);
        at = close + 1;
        // The first word leaves attributes out: u:Body a="b" gives u:Body, and Body after the
        // colon.
        const auto words = zvk_core::split_white_space(inside);
        if (words.empty()) continue;
        const std::string_view element = words.front();
        const auto colon = element.rfind(':');
        const std::string_view local = colon == std::string_view::npos ? element : element.substr(colon + 1);
        // The slash test matters for prefixed closing tags: /u:Body also has the local name Body.
        // A self-closing match is passed over and the search goes on.
        if (local != name || inside.starts_with('/') || inside.ends_with('/')) continue;
        const std::string closing = "</" + std::string(element) + ">";
        const auto end = text.find(closing, at);
        if (end == std::string_view::npos) return std::nullopt;
        return std::string(zvk_core::trim_white_space(text.substr(at, end - at)));
    }
}

std::optional<Service> find_service(std::string_view description, const Url& description_url) {
    Url base = description_url;
    if (auto text = tag(description, "URLBase"))
        if (auto parsed = Url::parse(*text)) base = *parsed;
    std::optional<Service> best;
    // One past the last rank, so a type not in the list, which also gets 3, fails the test below.
    std::size_t best_rank = wan_services.size();
    constexpr std::string_view open = "<service>", close = "</service>";
    std::string_view rest = description;
    while (true) {
        const auto start = rest.find(open);
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start + open.size());
        const auto end = rest.find(close);
        const std::string_view block = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + close.size());
        const auto type = tag(block, "serviceType");
        const auto control = tag(block, "controlURL");
        if (!type || !control) continue;
        const auto rank = static_cast<std::size_t>(std::find(wan_services.begin(), wan_services.end(), *type) -
                                                   wan_services.begin());
        if (rank >= best_rank) continue;
        auto url = Url::join(base, *control);
        if (!url) continue;
        // The rank changes only once the URL has joined, so a bad URL cannot shut out a lesser
        // service. At equal rank the first block stays.
        best = Service{*type, std::move(*url)};
        best_rank = rank;
    }
    return best;
}

}  // namespace zvk_net::upnp
