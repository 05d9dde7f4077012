/*
 * Chooses the address of the release list, downloads it with one blocking GET and hands the body
 * to `parse`. A request that gets no answer is given a text of its own, while an error after the
 * answer began passes on the client's text.
 */
#include "zvk_launcher/updates/releases.hpp"

#include <chrono>
#include <cstdlib>

#include "zvk_core/text.hpp"
#include "zvk_launcher/http/transfer.hpp"

namespace zvk_launcher::updates {
namespace {

constexpr const char* kBuiltIn = "https://api.github.com/repos/dorvelle/SkyhoopWorldCupRemastered/releases?per_page=10";
constexpr std::uint64_t kListCap = 10u << 20;

}  // namespace

std::string releases_url() {
    const char* value = std::getenv("ZVK_RELEASES_URL");
    if (value != nullptr && zvk_core::is_utf8(value)) return value;
    return kBuiltIn;
}

Result<std::vector<Release>> fetch(std::string_view url) {
    http::Agent agent;
    agent.overall = std::chrono::seconds(30);
    agent.error_statuses_fail = true;
    const http::Request request{
        .method = "GET", .url = std::string(url), .headers = {"Accept: application/vnd.github+json"}};
    const http::Reply reply = http::fetch_whole(agent, request, kListCap);
    const http::Outcome& o = reply.outcome;
    if (!o.answered) {
        // Error statuses are set to fail, so a 404 arrives as not answered and must be told apart
        // before the general text.
        if (o.head.status == 404) return failure("No releases are published yet.");
        return failure("Could not reach the releases: " + o.error.value_or("no answer"));
    }
    // Cut short or too long once the answer had begun.
    if (o.error) return failure(*o.error);
    return parse(reply.body);
}

}  // namespace zvk_launcher::updates
