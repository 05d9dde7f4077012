/*
 * Sends a list of HTTP calls through one libcurl multi handle on the calling thread and times each
 * of them. `run_calls` gives every client in a pool its first call. Whichever client finishes then
 * takes the next one, so the number in flight stays level until the list runs out. The clients
 * share the counters `next` and `done`, and the write callback fills each outcome's body while
 * libcurl runs. `p99_ms` works afterwards on the times left in the outcomes.
 */
#include "bench/store_calls.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>

namespace zvk_bench_store {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl may deliver one body in several pieces, so each is appended. Returning any other count
// than it passed would abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

}  // namespace

double run_calls(const std::vector<Call>& calls, std::vector<Outcome>& out) {
    // Sized before the first launch and not resized after it, because libcurl holds pointers into
    // its elements.
    out.assign(calls.size(), {});
    CURLM* multi = curl_multi_init();
    struct Client {
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        std::size_t index = 0;
        Clock::time_point start;
        std::string auth;
    };
    std::vector<Client> pool(clients);
    std::size_t next = 0, done = 0;
    auto launch = [&](Client& c) {
        const Call& call = calls[next];
        c.index = next++;
        // Clears the options of the previous call. Live connections survive a reset.
        curl_easy_reset(c.easy);
        if (c.headers) curl_slist_free_all(c.headers);
        c.headers = curl_slist_append(nullptr, "Content-Type: application/json");
        // A header with no value removes it: libcurl could otherwise announce a larger body and
        // wait for the server's go-ahead.
        c.headers = curl_slist_append(c.headers, "Expect:");
        if (!call.token.empty()) {
            c.auth = "Authorization: Bearer " + call.token;
            c.headers = curl_slist_append(c.headers, c.auth.c_str());
        }
        curl_easy_setopt(c.easy, CURLOPT_URL, call.url.c_str());
        curl_easy_setopt(c.easy, CURLOPT_CUSTOMREQUEST, call.method.c_str());
        curl_easy_setopt(c.easy, CURLOPT_HTTPHEADER, c.headers);
        curl_easy_setopt(c.easy, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(c.easy, CURLOPT_WRITEDATA, &out[c.index].body);
        curl_easy_setopt(c.easy, CURLOPT_PRIVATE, &c);
        curl_easy_setopt(c.easy, CURLOPT_TIMEOUT, 30L);
        if (call.method != "GET") {
            // libcurl does not copy the body, so `calls` must stay unchanged until the run ends.
            curl_easy_setopt(c.easy, CURLOPT_POSTFIELDS, call.body.data());
            curl_easy_setopt(c.easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(call.body.size()));
        }
        c.start = Clock::now();
        curl_multi_add_handle(multi, c.easy);
    };
    const auto t0 = Clock::now();
    for (auto& c : pool) {
        c.easy = curl_easy_init();
        if (next < calls.size()) launch(c);
    }
    while (done < calls.size()) {
        int running = 0;
        curl_multi_perform(multi, &running);
        bool launched = false;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Client* c = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &c);
            Outcome& o = out[c->index];
            o.seconds = std::chrono::duration<double>(Clock::now() - c->start).count();
            // A failed transfer keeps status 0 but still counts as done, so the loop ends.
            if (msg->data.result == CURLE_OK) {
                curl_easy_getinfo(c->easy, CURLINFO_RESPONSE_CODE, &o.status);
                char* location = nullptr;
                curl_easy_getinfo(c->easy, CURLINFO_REDIRECT_URL, &location);
                if (location) o.location = location;
            }
            // Removed before `launch` adds the handle again. `msg` must not be read after this.
            curl_multi_remove_handle(multi, c->easy);
            ++done;
            if (next < calls.size()) {
                launch(*c);
                launched = true;
            }
        }
        // A request just added has no socket to wait on yet: it is started
        // at once instead of after the wait's time-out.
        if (!launched) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    for (auto& c : pool) {
        curl_slist_free_all(c.headers);
        curl_easy_cleanup(c.easy);
    }
    curl_multi_cleanup(multi);
    return wall;
}

double p99_ms(const std::vector<Outcome>& out) {
    if (out.empty()) return 0;
    std::vector<double> times;
    for (const auto& o : out) times.push_back(o.seconds);
    std::sort(times.begin(), times.end());
    // The index stays below the size: 640 times give index 633, a single one gives 0.
    return times[times.size() * 99 / 100] * 1000;
}

}  // namespace zvk_bench_store
