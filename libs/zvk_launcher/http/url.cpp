#include "zvk_launcher/http/url.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>

#include "zvk_core/text.hpp"

namespace zvk_launcher::http {
namespace {

struct UrlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
}

}  // namespace

std::optional<UrlParts> parts(std::string_view url) {
    const std::unique_ptr<CURLU, UrlFree> handle(curl_url());
    if (!handle) return std::nullopt;
    const std::string text(url);
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
    auto scheme = part(handle.get(), CURLUPART_SCHEME, 0);
    auto host = part(handle.get(), CURLUPART_HOST, 0);
    auto port = part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host) return std::nullopt;
    return UrlParts{zvk_core::ascii_lower(*scheme), zvk_core::ascii_lower(*host), port.value_or("")};
}

bool local_http(const UrlParts& p) { return p.scheme == "http" && (p.host == "127.0.0.1" || p.host == "localhost"); }

Result<void> check_link_rule(std::string_view link) {
    if (link.starts_with("https://")) return {};
    // The prefix alone would pass "http://127.0.0.1:80@elsewhere/": the
    // parsed host must be the local one the prefix names.
    for (const std::string_view local : {"127.0.0.1", "localhost"}) {
        const std::string prefix = fmt::format("http://{}", local);
        if (link.size() <= prefix.size() || !link.starts_with(prefix)) continue;
        const char next = link[prefix.size()];
        if (next != ':' && next != '/') continue;
        const auto p = parts(link);
        if (p && p->scheme == "http" && p->host == local) return {};
    }
    return failure(fmt::format("{}: only https:// links are downloaded", link));
}

}  // namespace zvk_launcher::http
