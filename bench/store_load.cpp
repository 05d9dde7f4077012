// The pack store under load beside the stand-in sign-in provider: the
// browser sign-in road with 64 clients each exchanging a fresh code, and a
// mixed load (90 % catalogue reads, 10 % writes: ratings, installs,
// reports) on SQLite and on PostgreSQL, there with one and with two store
// processes sharing the database. Goals: zero errors everywhere; on
// PostgreSQL two processes write at least 1.6 times as fast as one.
//
// ZVK_BENCH_MIXED sets the calls of one mixed run (10,000 by default).

#include <fmt/format.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "bench/store_calls.hpp"
#include "testing/store/free_port.hpp"
#include "testing/store/oauth_stand_in.hpp"
#include "testing/store/store_fixture.hpp"
#include "testing/store/submission_body.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_store/tokens.hpp"

namespace {

using namespace zvk_bench_store;
using zvk_testing::StoreBackend;

constexpr int load_listings = 500;
constexpr int sign_ins = 640;

// `atol` gives 0 for text that is not a number, so such a value falls back to 10,000 calls, as do
// zero and a negative number.
std::size_t mixed_calls() {
    const char* v = std::getenv("ZVK_BENCH_MIXED");
    const long n = v ? std::atol(v) : 0;
    return n > 0 ? static_cast<std::size_t>(n) : 10'000;
}

// The value of `key` in an address's query.
std::string query_value(const std::string& url, const std::string& key) {
    const std::size_t at = url.find(key + "=");
    if (at == std::string::npos) return {};
    const std::size_t start = at + key.size() + 1;
    // In "?code=ab&state=cd" the key "code" is found at 1, its value starts at 6 and the '&' is at
    // 8, so two characters are taken. With no '&' after the value the length comes out huge, and
    // `substr` stops at the end of the address. The value is given as it stands, without
    // percent-decoding.
    return url.substr(start, url.find('&', start) - start);
}

// All that the benchmarks of one backend share. A non-empty `error` means the set-up stopped part
// way: the other members may then be empty or null, so callers check it before they use anything
// else.
struct LoadStand {
    zvk_testing::TempDir folder;
    std::unique_ptr<zvk_testing::OAuthStandIn> provider;
    std::unique_ptr<zvk_testing::StoreFixture> first, second;  // second: PostgreSQL only
    std::vector<std::string> tokens;                           // 64 players
    // The numbers the store gave the listings, in the order they were submitted; the mixed load
    // picks its targets here.
    std::vector<std::uint64_t> listings;
    std::string error;
};

// Starts one store process on a port of its own. The provider must be running already, since the
// store's settings come from it, and the port is picked first because those settings need it. On
// failure the result is null and the reason is left in `s.error`.
std::unique_ptr<zvk_testing::StoreFixture> start_store(LoadStand& s, StoreBackend backend, const std::string& database) {
    zvk_testing::StoreOptions o;
    o.backend = backend;
    o.seed = false;
    o.database = database;
    o.port = zvk_testing::free_port();
    o.settings = s.provider->store_settings(o.port, "threads: 8, ");
    std::string why;
    bool skipped = false;
    auto store = zvk_testing::StoreFixture::start(ZVK_STORE_PROGRAM, o, why, skipped);
    if (!store) s.error = why;
    return store;
}

// Builds the stand step by step: provider, stores, accounts, submissions, approvals. Each step
// needs the ones before it. It gives back a stand in every case, and a step that fails ends the
// work early with `error` telling why.
LoadStand* make_stand(StoreBackend backend) {
    auto* s = new LoadStand;
    const std::string secret_file = s->folder.write("client.secret", "bench-secret\n").string();
    // Only the owner may read or write the secret, and this is set before the provider is given
    // the file.
    chmod(secret_file.c_str(), 0600);
    s->provider = zvk_testing::OAuthStandIn::start(ZVK_OAUTH_PROVIDER, s->folder.path(), secret_file,
                                                   {{"id", "4242"}, {"username", "Bench"}}, {}, s->error);
    if (!s->provider) return s;
    s->first = start_store(*s, backend, {});
    if (!s->first) return s;
    if (backend == StoreBackend::Postgresql) {
        // The second store gets the first one's database, so the accounts and listings made
        // through the first serve for calls to both.
        s->second = start_store(*s, backend, s->first->database());
        if (!s->second) return s;
    }
    auto author = s->first->make_account("Load author", "player");
    auto reviewer = s->first->make_account("Load reviewer", "reviewer");
    // The comma sets the error first and then returns the stand.
    if (!author || !reviewer) return s->error = "no accounts", s;
    for (int n = 0; n < clients; ++n) {
        auto a = s->first->make_account(fmt::format("Load player {}", n), "player");
        if (!a) return s->error = "no accounts", s;
        s->tokens.push_back(a->token);
    }
    std::vector<Call> submit;
    for (int n = 0; n < load_listings; ++n) {
        zvk_testing::SubmissionFacts f;
        f.id = fmt::format("load.pack-{:04}", n);
        f.name = fmt::format("Load Pack {}", n);
        f.kind = n % 2 ? "Gameplay" : "Visual";
        // The fields go in `Call`'s order: address, method, body, token. All submissions come from
        // the one author, and the reviewer's token is kept for the approvals.
        submit.push_back({s->first->url("/listings"), "POST", zvk_testing::submission_body(f).dump(), author->token});
    }
    std::vector<Outcome> out;
    run_calls(submit, out);
    std::vector<Call> approve;
    for (const auto& o : out) {
        // With exceptions turned off, a body that is not JSON gives a discarded value. `contains`
        // is false for it, so the answer ends in the error below instead of a throw.
        auto v = nlohmann::json::parse(o.body, nullptr, false);
        if (o.status != 201 || !v.contains("listing")) return s->error = "a submission failed: " + o.body, s;
        s->listings.push_back(v["listing"].get<std::uint64_t>());
        approve.push_back({s->first->url(fmt::format("/review/{}", s->listings.back())), "POST",
                           R"({"decision":"approve","note":""})", reviewer->token});
    }
    // This overwrites the submissions' outcomes, so the listing numbers had to be taken from them
    // beforehand.
    run_calls(approve, out);
    for (const auto& o : out)
        if (o.status != 204) return s->error = "an approval failed: " + o.body, s;
    return s;
}

// Builds the stand at its backend's first use and keeps it, so later benchmarks skip the set-up
// and work on the same store. A failed stand is kept as well: each benchmark that asks for it
// reports the same error, and the set-up is not tried again.
LoadStand& stand(StoreBackend backend) {
    static LoadStand* sqlite = nullptr;
    static LoadStand* postgres = nullptr;
    // A reference to the pointer, so that the assignment below fills the right static.
    LoadStand*& s = backend == StoreBackend::Sqlite ? sqlite : postgres;
    if (!s) s = make_stand(backend);
    return *s;
}

// The outcomes without the expected status; the first one's status and
// body kept in `first` for the label.
std::size_t failures(const std::vector<Outcome>& out, long expected, std::string& first) {
    std::size_t n = 0;
    for (const auto& o : out) {
        if (o.status == expected) continue;
        // Written only while empty, so a caller that passes one string through several rounds
        // keeps the earliest failure. A transfer that failed outright shows status 0.
        if (first.empty()) first = fmt::format(" (first: {} {})", o.status, o.body.substr(0, 120));
        ++n;
    }
    return n;
}

// Takes all sign-ins through four rounds: the store's start address, the provider, the way back to
// the store, and the exchange of the code for a token. Each round ends before the next begins,
// because its redirects are the next round's addresses. Position `i` is the same sign-in in every
// round, as `run_calls` keeps the order.
void sign_in_road(benchmark::State& state, StoreBackend backend) {
    auto& s = stand(backend);
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    for (auto _ : state) {
        std::vector<std::string> verifiers;
        std::vector<Call> start;
        for (int i = 0; i < sign_ins; ++i) {
            const std::string verifier = *zvk_store::new_b64url_secret();
            verifiers.push_back(verifier);
            // The store sees only the verifier's hash now. The verifier itself follows in the
            // exchange, which ties the two requests together.
            const std::string challenge = zvk_store::b64url(zvk_store::sha256_bytes(verifier));
            start.push_back(get(s.first->url("/auth/discord?port=45678&challenge=" + challenge)));
        }
        std::vector<Outcome> a, b, c, d;
        std::string first;
        double road = run_calls(start, a);
        std::size_t errors = failures(a, 302, first);
        std::vector<Call> to_provider, back;
        // A sign-in that failed here has an empty address, so it fails in the next round too and
        // adds more than one to `errors`.
        for (const auto& o : a) to_provider.push_back(get(o.location));
        road += run_calls(to_provider, b);
        errors += failures(b, 302, first);
        for (const auto& o : b) back.push_back(get(o.location));
        road += run_calls(back, c);
        errors += failures(c, 302, first);
        std::vector<Call> exchange;
        for (int i = 0; i < sign_ins; ++i) {
            const auto& loc = c[static_cast<std::size_t>(i)].location;
            const nlohmann::json body = {{"code", query_value(loc, "code")},
                                         {"state", query_value(loc, "state")},
                                         {"verifier", verifiers[static_cast<std::size_t>(i)]}};
            exchange.push_back({s.first->url("/auth/token"), "POST", body.dump(), {}});
        }
        const double wall = run_calls(exchange, d);
        errors += failures(d, 200, first);
        // The iteration's time is the exchange alone. The three redirect rounds are summed in
        // `road` and reported as their own rate, while `errors` covers all four.
        state.SetIterationTime(wall);
        state.counters["road_per_s"] = sign_ins / road;
        state.counters["exchanges_per_s"] = sign_ins / wall;
        state.counters["p99_ms"] = p99_ms(d);
        state.counters["errors"] = static_cast<double>(errors);
        state.SetLabel(fmt::format("goal: zero errors: {}{}", errors == 0 ? "met" : "not met", first));
    }
}

struct Mixed {
    double write_rate = 0;
};
// Set by the one-process benchmark and read by the two-process one, so the former must run first.
// It is 0 until then.
double postgres_one_write_rate = 0;

// Builds the calls once, before the timed loop. What a call does follows from its index alone, so
// runs of equal length send the same mix. On a failed stand it skips the benchmark and gives a
// write rate of 0.
Mixed mixed_load(benchmark::State& state, StoreBackend backend, int processes) {
    Mixed m;
    auto& s = stand(backend);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return m;
    }
    const char* sorts[] = {"new", "rating", "installs", "name"};
    std::vector<const zvk_testing::StoreFixture*> bases = {s.first.get()};
    if (processes == 2) bases.push_back(s.second.get());
    const std::size_t n = mixed_calls();
    std::vector<Call> calls;
    std::vector<bool> writes;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& store = *bases[i % bases.size()];
        // The large step scatters neighbouring writes over the listings: with 500 of them, calls
        // 9, 19 and 29 hit positions 271, 461 and 151.
        const std::uint64_t listing = s.listings[(i * 7919) % s.listings.size()];
        const std::string& token = s.tokens[i % s.tokens.size()];
        // One call in ten is a write: 9, 19, 29 and so on. These take turns as rating, install and
        // report, so 10,000 calls hold 334, 333 and 333 of them.
        const bool write = i % 10 == 9;
        writes.push_back(write);
        if (!write) {
            // Reads carry no token. Sort and page both follow `i`: call 0 asks for page 1 by
            // "new", call 6 for page 7 by "installs".
            calls.push_back(get(store.url(fmt::format("/packs?sort={}&page={}", sorts[i % 4], 1 + i % 20))));
        } else if (i % 30 == 9) {
            calls.push_back({store.url(fmt::format("/ratings/{}", listing)), "PUT",
                             nlohmann::json{{"stars", 1 + i % 5}}.dump(), token});
        } else if (i % 30 == 19) {
            calls.push_back({store.url("/installs"), "POST", nlohmann::json{{"listing", listing}}.dump(), token});
        } else {
            calls.push_back({store.url("/reports"), "POST",
                             nlohmann::json{{"target_kind", "listing"}, {"target_id", listing}, {"reason", "broken"},
                                            {"note", "bench"}}
                                 .dump(),
                             token});
        }
    }
    for (auto _ : state) {
        std::vector<Outcome> out;
        const double wall = run_calls(calls, out);
        std::size_t errors = 0, write_count = 0;
        std::vector<Outcome> write_out;
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Any status outside 200 to 299 adds one, including the 0 of a transfer that failed.
            errors += out[i].status < 200 || out[i].status > 299;
            if (writes[i]) {
                ++write_count;
                write_out.push_back(out[i]);
            }
        }
        state.SetIterationTime(wall);
        // Divided by the time of the whole mixed run, reads included, so this is the write rate
        // under mixed load.
        m.write_rate = static_cast<double>(write_count) / wall;
        state.counters["calls_per_s"] = static_cast<double>(n) / wall;
        state.counters["writes_per_s"] = m.write_rate;
        state.counters["p99_ms"] = p99_ms(out);
        state.counters["write_p99_ms"] = p99_ms(write_out);
        state.counters["errors"] = static_cast<double>(errors);
        std::string goal = fmt::format("goal: zero errors: {}", errors == 0 ? "met" : "not met");
        // If one process wrote 500 a second, two must reach 800.
        if (backend == StoreBackend::Postgresql && processes == 2)
            goal += fmt::format("; writes at least {:.0f}/s (1.6 x one process's {:.0f}): {}", postgres_one_write_rate * 1.6,
                                postgres_one_write_rate, m.write_rate >= postgres_one_write_rate * 1.6 ? "met" : "not met");
        state.SetLabel(goal);
    }
    return m;
}

void BM_StoreSignInRoadSqlite(benchmark::State& state) { sign_in_road(state, StoreBackend::Sqlite); }
void BM_StoreSignInRoadPostgresql(benchmark::State& state) { sign_in_road(state, StoreBackend::Postgresql); }
void BM_StoreMixedLoadSqlite(benchmark::State& state) { mixed_load(state, StoreBackend::Sqlite, 1); }
void BM_StoreMixedLoadPostgresqlOneProcess(benchmark::State& state) {
    postgres_one_write_rate = mixed_load(state, StoreBackend::Postgresql, 1).write_rate;
}
void BM_StoreMixedLoadPostgresqlTwoProcesses(benchmark::State& state) {
    mixed_load(state, StoreBackend::Postgresql, 2);
}

}  // namespace

// Manual time makes the benchmark use the value given to `SetIterationTime`, which leaves out
// building the calls and checking the outcomes.
BENCHMARK(BM_StoreSignInRoadSqlite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreSignInRoadPostgresql)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreMixedLoadSqlite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// Registered before the two-process run, which compares itself with this one's rate.
BENCHMARK(BM_StoreMixedLoadPostgresqlOneProcess)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreMixedLoadPostgresqlTwoProcesses)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
