/*
 * Turns each catalogue request into one blocking GET and a typed record. The public calls build
 * the URL and go through `get`, which keeps no answer, a missing record and an unreadable body
 * apart; `get_record` serves the calls for which a 404 is simply a failure.
 */
#include "zvk_launcher/store/catalogue.hpp"

#include "zvk_launcher/account/calls.hpp"
#include "zvk_launcher/http/transfer.hpp"

namespace zvk_launcher::store {
namespace {

// 10 << 20 is 10485760 bytes; a longer body comes back as an error.
constexpr std::uint64_t kAnswerCap = 10u << 20;

// One GET: the client's failure (error statuses among them, unless
// `statuses_are_answers`), 404 as none when asked, then the record.
template <class T>
Result<std::optional<T>> get(const std::string& url, bool statuses_are_answers, bool none_on_404,
                             std::vector<std::string> headers = {}) {
    http::Agent agent = account::agent();
    agent.error_statuses_fail = !statuses_are_answers;
    const http::Request request{.method = "GET", .url = url, .headers = std::move(headers)};
    const http::Reply reply = http::fetch_whole(agent, request, kAnswerCap);
    const http::Outcome& o = reply.outcome;
    // Tested first, as without an answer the status means nothing.
    if (!o.answered) return failure("Could not reach the store: " + o.error.value_or("no answer"));
    if (none_on_404 && o.head.status == 404) return std::optional<T>();
    if (o.error) return failure(*o.error);
    auto record = account::read<T>(reply.body);
    if (!record) return failure(record.error().text());
    return std::optional<T>(std::move(*record));
}

template <class T>
Result<T> get_record(const std::string& url, std::vector<std::string> headers = {}) {
    // With `none_on_404` false, `get` returns a failure or a filled optional, so the dereference
    // always has a value.
    return get<T>(url, false, false, std::move(headers)).map([](std::optional<T>&& r) { return std::move(*r); });
}

}  // namespace

Result<Page> browse(std::string_view base, const Query& query) {
    return get_record<Page>(page_url(base, query), {"Accept: application/json"});
}

Result<std::optional<PackPage>> pack(std::string_view base, std::string_view id) {
    // Error statuses must count as answers for the 404 to reach its test in `get`. Any other error
    // status is then read as a record, and fails there if its body is not one.
    return get<PackPage>(std::string(trimmed(base)) + "/packs/" + escape(id), true, true);
}

Result<CollectionPage> browse_collections(std::string_view base, std::string_view text, bool by_name,
                                          std::uint32_t page) {
    return get_record<CollectionPage>(collections_url(base, text, by_name, page));
}

Result<Collection> collection(std::string_view base, std::string_view id) {
    return get_record<Collection>(std::string(trimmed(base)) + "/collections/" + escape(id));
}

}  // namespace zvk_launcher::store
