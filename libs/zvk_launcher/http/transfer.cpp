/*
 * An HTTP call is made through libcurl and its redirects are followed here, one transfer per hop,
 * so that each target can be checked and the token withheld. perform keeps one handle for all hops
 * and sets it up afresh for each. While a transfer runs, the callbacks in Hop judge the head, pass
 * the answer's bytes to the Receiver and break off when it objects or asks to stop. perform then
 * reads the flags left in Hop to return an outcome or go on to the next hop. fetch_whole gathers
 * the body in memory.
 */
#include "zvk_launcher/http/transfer.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "zvk_core/text.hpp"
#include "zvk_launcher/http/url.hpp"

namespace zvk_launcher::http {
namespace {

struct EasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// libcurl's process-wide set-up, which is not to be raced.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// One request and its answer, the state the callbacks share.
struct Hop {
    CURL* curl = nullptr;
    const Agent* agent = nullptr;
    Receiver* receiver = nullptr;
    std::optional<std::string> content_type;
    // Set by start, which on_write runs before the first body bytes and perform runs after a
    // transfer that had none.
    bool head_done = false;
    bool redirect = false;
    // True once the Receiver has been offered the head, even if it then refused it.
    bool answered = false;
    bool stopped = false;
    bool heard = false;  // any line of an answer's head
    // Taken anew for each hop, so the wait for a head starts over after a redirect.
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
    std::optional<std::string> error;
    Head head;

    // Once the head of an answer is in: a redirect to follow, or the answer.
    bool start() {
        head_done = true;
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        head.status = status;
        head.content_type = content_type;
        // libcurl reports -1 for an unknown length; head.length is then left as it was.
        curl_off_t length = -1;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
            head.length = static_cast<std::uint64_t>(length);
        char* location = nullptr;
        // With following turned off, libcurl gives here the absolute URL it would have gone to. A
        // 304 without a Location has none and counts as an ordinary answer.
        if (status >= 300 && status < 400 && curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
            location != nullptr) {
            redirect = true;
            return false;
        }
        // Comes before answered is set, so with this switch on a 404 is reported as an error and
        // the Receiver never sees its head.
        if (agent->error_statuses_fail && status >= 400 && status <= 599) {
            error = fmt::format("The requested URL returned error: {}", status);
            return false;
        }
        answered = true;
        error = receiver->head(head);
        return !error;
    }

    static std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
        Hop& hop = *static_cast<Hop*>(user);
        // Returning fewer bytes than were offered makes libcurl abort the transfer. That is how a
        // redirect's body is skipped and how a refusal by the Receiver takes effect.
        if (!hop.head_done && !hop.start()) return 0;
        if (hop.redirect || hop.error) return 0;
        const std::size_t n = size * count;
        hop.error = hop.receiver->piece({reinterpret_cast<const std::uint8_t*>(data), n});
        return hop.error ? 0 : n;
    }

    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
        Hop& hop = *static_cast<Hop*>(user);
        const std::size_t n = size * count;
        const std::string_view line(data, n);
        hop.heard = true;
        // A status line opens a new head, for instance after an interim 100 answer, and the type
        // named in the earlier one must not carry over.
        if (line.starts_with("HTTP/")) {
            hop.content_type.reset();
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos &&
                                                       zvk_core::eq_ignore_ascii_case(line.substr(0, colon), "content-type")) {
            hop.content_type = std::string(trim_blanks(line.substr(colon + 1)));
        }
        return n;
    }

    // libcurl calls this about once a second even when nothing arrives, so a stop or an overdue
    // head is noticed with up to that delay. Any return but 0 aborts the transfer.
    static int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        Hop& hop = *static_cast<Hop*>(user);
        hop.stopped = hop.receiver->stopped();
        if (hop.stopped) return 1;
        const auto waited = std::chrono::steady_clock::now() - hop.began;
        // A head wait of 0 means no limit, and a single header line ends the watch for this hop.
        if (!hop.heard && hop.agent->head.count() > 0 && waited > hop.agent->head) {
            hop.error = fmt::format("no answer within {} ms", hop.agent->head.count());
            return 1;
        }
        return 0;
    }
};

// A URL that could not be split matches nothing, not even itself, so in doubt the token is
// dropped.
bool same_place(const std::optional<UrlParts>& a, const std::optional<UrlParts>& b) {
    return a && b && a->host == b->host && a->port == b->port;
}

using Clock = std::chrono::steady_clock;

// What changes from one hop of a call to the next.
struct Leg {
    std::string url;
    std::string method;
    std::optional<std::string> body;
    // May be true only while request.token holds a value, because configure dereferences it
    // unchecked.
    bool send_token = false;
};

// Every option of one hop, set afresh on the reset handle. `headers` and
// `message` must outlive the transfer.
void configure(CURL* c, const Agent& agent, const Request& request, const Leg& leg, Clock::time_point deadline,
               std::unique_ptr<curl_slist, ListFree>& headers, char* message, Hop& hop) {
    // Clears the previous hop's options, including its pointers to the old header list, but keeps
    // live connections for reuse.
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(c, CURLOPT_URL, leg.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A link without a scheme is never taken for plain http.
    curl_easy_setopt(c, CURLOPT_DEFAULT_PROTOCOL, "https");
    // perform must see each redirect itself to check the target and decide about the token.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.user_agent.c_str());
    if (agent.overall.count() > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The deadline covers all hops, so each gets what is left. libcurl reads 0 as no limit,
        // hence at least 1 ms even when the time is used up.
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, left.count())));
    }
    if (agent.connect.count() > 0) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(agent.connect.count()));
    if (agent.low_speed_bytes > 0) {
        const auto seconds = std::max<std::int64_t>(1, agent.low_speed_window.count());
        // libcurl wants a rate: 3000 bytes in a 30 s window become 100 per second. 10 bytes in 30
        // s would divide to 0, which turns the check off, so 1 is the least.
        const auto per_second = std::max<std::uint64_t>(1, agent.low_speed_bytes / static_cast<std::uint64_t>(seconds));
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(per_second));
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(seconds));
    }
    headers.reset();
    auto add = [&](const std::string& h) { headers.reset(curl_slist_append(headers.release(), h.c_str())); };
    for (const auto& h : request.headers) add(h);
    if (leg.send_token) add("authorization: Bearer " + *request.token);
    add("Expect:");  // no waiting for a "100 Continue" before a body
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (leg.method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        // Methods other than GET go out in the form of a POST; this only replaces the word in the
        // request line.
        if (leg.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, leg.method.c_str());
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(leg.body ? leg.body->size() : 0));
        // libcurl does not copy these bytes, so leg.body must stay untouched until the transfer
        // ends. The size given above lets the body contain zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, leg.body ? leg.body->data() : "");
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Hop::on_write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Hop::on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Hop::on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &hop);
    // Without this libcurl would not call on_progress, and neither a stop nor the head wait would
    // work.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
}

}  // namespace

Outcome perform(const Agent& agent, const Request& request, Receiver& receiver) {
    global_init();
    const std::unique_ptr<CURL, EasyFree> curl(curl_easy_init());
    if (!curl) return {{}, "the HTTP client could not be set up", false};
    const auto deadline = Clock::now() + agent.overall;
    const auto origin = parts(request.url);
    Leg leg{request.url, request.method, request.body, request.token.has_value()};
    std::unique_ptr<curl_slist, ListFree> headers;
    for (int hops = 0;; ++hops) {
        char message[CURL_ERROR_SIZE] = {0};
        Hop hop;
        hop.curl = curl.get();
        hop.agent = &agent;
        hop.receiver = &receiver;
        configure(curl.get(), agent, request, leg, deadline, headers, message, hop);
        const CURLcode rc = curl_easy_perform(curl.get());
        // An answer without a body never reaches on_write, so its head is judged here.
        if (rc == CURLE_OK && !hop.head_done) hop.start();
        // Asked before rc, because skipping a redirect's body makes libcurl report a write error.
        if (!hop.redirect) {
            // The hop's own reason goes first; libcurl's text would only say that a callback broke
            // off.
            if (hop.error) return {hop.head, hop.error, hop.answered};
            if (hop.stopped) return {hop.head, "stopped", hop.answered};
            if (rc != CURLE_OK) return {hop.head, std::string(message[0] ? message : curl_easy_strerror(rc)), hop.answered};
            return {hop.head, std::nullopt, true};
        }
        char* location = nullptr;
        curl_easy_getinfo(curl.get(), CURLINFO_REDIRECT_URL, &location);
        // The text belongs to the handle and must be copied before the next configure resets it.
        const std::string next = location ? location : "";
        // With a limit of 5, hops 0 to 4 may redirect and a redirect from hop 5 is refused.
        if (hops >= agent.max_redirects) return {hop.head, "too many redirects", false};
        const bool downgrade = leg.url.starts_with("https://") && !next.starts_with("https://");
        if (downgrade || !check_link_rule(next)) return {hop.head, fmt::format("a redirect to {} is not followed", next), false};
        // Once the call has left the host and port it was meant for, the
        // token stays behind, also if a later hop leads back.
        if (!same_place(parts(next), origin)) leg.send_token = false;
        const long status = hop.head.status;
        // 303 turns every method into a GET without a body, 301 and 302 only a POST. Other
        // redirects, such as 307 and 308, repeat the method and body.
        if (status == 303 || ((status == 301 || status == 302) && leg.method == "POST")) {
            leg.method = "GET";
            leg.body.reset();
        }
        leg.url = next;
    }
}

namespace {

class Whole : public Receiver {
public:
    explicit Whole(std::uint64_t cap) : cap_(cap) {}
    std::optional<std::string> piece(std::span<const std::uint8_t> bytes) override {
        // Checked before appending, so body never exceeds the cap: with a cap of 10 and 8 bytes
        // held, 2 more fit, while a piece of 3 ends the transfer.
        if (body.size() + bytes.size() > cap_) return fmt::format("the answer is longer than {} bytes", cap_);
        body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return std::nullopt;
    }
    std::string body;

private:
    std::uint64_t cap_;
};

}  // namespace

// After a failure the reply still carries the bytes received up to then, so look at the outcome
// before using the body.
Reply fetch_whole(const Agent& agent, const Request& request, std::uint64_t cap) {
    Whole whole(cap);
    Outcome outcome = perform(agent, request, whole);
    return {std::move(outcome), std::move(whole.body)};
}

}  // namespace zvk_launcher::http
