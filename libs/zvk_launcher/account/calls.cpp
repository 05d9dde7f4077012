/*
 * Sends JSON to the store on behalf of an account and sorts the reply into a body or a Fail.
 * send_json() builds the request, fetches it with the agent's 30-second overall limit, and hands
 * the reply to answer(). answer() needs only the reply, so it can be used without sending
 * anything.
 */
#include "zvk_launcher/account/calls.hpp"

#include <fmt/format.h>

#include "zvk_launcher/http/url.hpp"
#include "zvk_launcher/store/url.hpp"

namespace zvk_launcher::account {

namespace {
constexpr std::uint64_t kAnswerCap = 8u << 20;
}

http::Agent agent() {
    http::Agent a;
    a.overall = std::chrono::seconds(30);
    return a;
}

// Adds no separator, so the path must bring whatever belongs between it and the trimmed base.
std::string url_of(std::string_view base, std::string_view path) {
    return std::string(store::trimmed(base)) + std::string(path);
}

Result<std::string> send_json(std::string_view base, std::string_view token, std::string_view verb,
                              std::string_view path, const nlohmann::json& body) {
    http::Request request;
    // The comparison is exact: any verb other than "PUT", even "put", is sent as POST.
    request.method = verb == "PUT" ? "PUT" : "POST";
    request.url = url_of(base, path);
    // A link the parser refuses is left to the client, whose failure says
    // so; plain http to anywhere but this machine would carry the token in
    // the clear.
    if (const auto p = http::parts(request.url); p && p->scheme == "http" && !http::local_http(*p))
        return tl::unexpected(Fail::with(fmt::format("{}: the account's calls go over https only", request.url)));
    request.token = std::string(token);
    // The replace handler used for the body swaps invalid UTF-8 for U+FFFD, where dump() would by
    // default throw.
    request.headers = {"content-type: application/json"};
    // nlohmann's objects keep their keys sorted by byte already.
    request.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return answer(http::fetch_whole(agent(), request, kAnswerCap));
}

Result<std::string> answer(const http::Reply& reply) {
    const http::Outcome& o = reply.outcome;
    if (!o.answered) return tl::unexpected(Fail::with("Could not reach the store: " + o.error.value_or("no answer")));
    const long status = o.head.status;
    // Tested before o.error, so a 204 succeeds with an empty body whatever error came with it.
    if (status == 204) return std::string();
    if (o.error) return tl::unexpected(Fail::with(*o.error));
    if (status >= 200 && status <= 299) return reply.body;
    // Kept apart from other failures and decided before the body is read, so callers can tell a
    // lost sign-in.
    if (status == 401) return tl::unexpected(Fail::signed_out());
    if (const auto value = http::parse_json(reply.body); value && value->is_object()) {
        if (const auto p = value->find("problems"); p != value->end() && p->is_array()) {
            std::string joined;
            // A flag and not joined.empty(), so an empty first entry still gets its line break.
            bool first = true;
            for (const auto& entry : *p) {
                if (!entry.is_string()) continue;
                if (!first) joined += "\n";
                joined += entry.get<std::string>();
                first = false;
            }
            return tl::unexpected(Fail::with(joined));
        }
        if (const auto e = value->find("error"); e != value->end() && e->is_string())
            return tl::unexpected(Fail::with(e->get<std::string>()));
    }
    return tl::unexpected(Fail::with(fmt::format("The store answered {}.", status)));
}

}  // namespace zvk_launcher::account
