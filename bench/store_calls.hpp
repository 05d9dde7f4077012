#pragma once
// The store benchmarks' load driver: calls run with 64 clients in flight at
// once (libcurl multi, kept-alive connections), each outcome timed.

#include <string>
#include <vector>

namespace zvk_bench_store {

constexpr int clients = 64;

struct Call {
    std::string url;
    std::string method = "GET";
    std::string body;
    std::string token;
};

inline Call get(std::string url) {
    Call c;
    c.url = std::move(url);
    return c;
}

struct Outcome {
    long status = 0;
    std::string body;
    std::string location;  // a redirect's target; redirects are not followed
    double seconds = 0;
};

// Runs the calls with `clients` of them in flight at once; `calls[i]`'s
// outcome lands in `out[i]`. Gives the wall time.
double run_calls(const std::vector<Call>& calls, std::vector<Outcome>& out);

// The 99th percentile of the outcomes' times, in milliseconds.
double p99_ms(const std::vector<Outcome>& out);

}  // namespace zvk_bench_store
