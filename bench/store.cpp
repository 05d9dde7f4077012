// The pack store under load: catalogue pages and pack pages over 10,000
// listings, fetched by 64 clients at once (libcurl multi, kept-alive
// connections), beside nginx serving the very same answers as static files
// on this machine in the same run. The goal: the store on SQLite at least
// half of nginx's rate, its 99th-percentile time under 20 ms.
//
// ZVK_BENCH_REQUESTS sets the requests of one run (20,000 by default).

#include <curl/curl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/store_calls.hpp"
#include "testing/child_process.hpp"
#include "testing/run_command.hpp"
#include "testing/store/free_port.hpp"
#include "testing/store/store_fixture.hpp"
#include "testing/store/submission_body.hpp"
#include "testing/temp_dir.hpp"

namespace {

using Clock = std::chrono::steady_clock;
// Must stay a multiple of 200, or the step between the sampled pack pages no longer gives exactly
// 200 of them.
constexpr int listings = 10'000;
using namespace zvk_bench_store;

// The seeded store, the same answers as nginx's static files, and nginx.
struct Stand {
    // Members are destroyed in reverse order: nginx goes before the folder it serves from, and
    // uncached before store, whose database it uses.
    std::unique_ptr<zvk_testing::StoreFixture> store;
    // The same database served again with the answer cache off.
    std::unique_ptr<zvk_testing::StoreFixture> uncached;
    std::vector<std::string> uncached_catalogue;
    zvk_testing::TempDir static_root;
    zvk_testing::ChildProcess nginx;
    std::string nginx_base;
    // The store and nginx lists run in parallel: the same index names the same answer on both
    // servers.
    std::vector<std::string> store_catalogue, nginx_catalogue, store_packs, nginx_packs;
    // Empty when the stand is ready; otherwise the reason, which each benchmark reports instead of
    // measuring.
    std::string error;
};

// Builds everything on the first call: seeds and approves the listings, saves the store's answers
// as files, then starts the uncached store and nginx. Later calls return the same stand, and a
// failed build is not tried again.
Stand& stand() {
    static Stand s;
    static const bool ready = [] {
        std::string why;
        bool skipped = false;
        s.store = zvk_testing::StoreFixture::start(
            ZVK_STORE_PROGRAM, {.settings = "StoreSettings(writes_per_minute_account: 0, writes_per_minute_address: 0, threads: 8)", .seed = false},
            why, skipped);
        // The comma operator stores the reason and then returns false; the other failures below
        // leave in the same way.
        if (!s.store) return s.error = why, false;
        auto author = s.store->make_account("Bench", "player");
        auto reviewer = s.store->make_account("Bench reviewer", "reviewer");
        if (!author || !reviewer) return s.error = "no accounts", false;
        std::vector<Call> submit;
        for (int n = 0; n < listings; ++n) {
            zvk_testing::SubmissionFacts f;
            // Five digits with leading zeros give every listing a distinct id of equal length,
            // from bench.pack-00000 to bench.pack-09999.
            f.id = fmt::format("bench.pack-{:05}", n);
            f.name = fmt::format("Bench Pack {}", n);
            f.kind = n % 2 ? "Gameplay" : "Visual";
            submit.push_back({s.store->url("/listings"), "POST", zvk_testing::submission_body(f).dump(), author->token});
        }
        std::vector<Outcome> out;
        run_calls(submit, out);
        std::vector<Call> approve;
        for (const auto& o : out) {
            // Parsing with exceptions off gives a discarded value for a body that is not JSON;
            // contains is then false, so the failure is reported rather than thrown.
            auto v = nlohmann::json::parse(o.body, nullptr, false);
            if (o.status != 201 || !v.contains("listing")) return s.error = "a submission failed: " + o.body, false;
            // Approval needs the listing number the store gave in its answer, so all submissions
            // must be finished before the first approval is built.
            approve.push_back({s.store->url(fmt::format("/review/{}", v["listing"].get<std::uint64_t>())), "POST",
                               R"({"decision":"approve","note":""})", reviewer->token});
        }
        run_calls(approve, out);
        for (const auto& o : out)
            if (o.status != 204) return s.error = "an approval failed: " + o.body, false;

        // The answers, fetched once from the store and laid out as files.
        const auto& root = s.static_root.path();
        std::vector<Call> fetch;
        std::vector<std::string> files;
        // Four orders of 50 pages each make 200 catalogue answers. The URL, the file name and the
        // call are added together, so their indices stay in step.
        for (const char* sort : {"new", "rating", "installs", "name"}) {
            for (int page = 1; page <= 50; ++page) {
                s.store_catalogue.push_back(s.store->url(fmt::format("/packs?sort={}&page={}", sort, page)));
                files.push_back(fmt::format("packs/{}/{}.json", sort, page));
                fetch.push_back(get(s.store_catalogue.back()));
            }
        }
        // Marks where the catalogue entries end in files; the rest are pack pages.
        const std::size_t catalogue = fetch.size();
        // A step of 10,000 / 200 = 50 picks packs 0, 50, 100 and so on up to 9950, which is 200
        // pack pages.
        for (int n = 0; n < listings; n += listings / 200) {
            const std::string id = fmt::format("bench.pack-{:05}", n);
            s.store_packs.push_back(s.store->url("/packs/" + id));
            files.push_back("pack/" + id + ".json");
            fetch.push_back(get(s.store_packs.back()));
        }
        run_calls(fetch, out);
        // Relies on out[i] being the answer to fetch[i], and so the content of files[i].
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i].status != 200) return s.error = "a page failed: " + out[i].body, false;
            s.static_root.write("www/" + files[i], out[i].body);
        }
        // Started after seeding on the first store's database, so it serves the same listings
        // without submitting them again.
        s.uncached = zvk_testing::StoreFixture::start(
            ZVK_STORE_PROGRAM,
            {.settings = "StoreSettings(writes_per_minute_account: 0, writes_per_minute_address: 0, threads: 8,"
                         " catalogue_cache_ms: 0)",
             .seed = false,
             .database = s.store->database()},
            why, skipped);
        if (!s.uncached) return s.error = why, false;
        // Cuts the first store's base off the URL and puts the second one's in front, keeping path
        // and query.
        for (const auto& u : s.store_catalogue) s.uncached_catalogue.push_back(s.uncached->base() + u.substr(s.store->base().size()));
        const int port = zvk_testing::free_port();
        s.nginx_base = fmt::format("http://127.0.0.1:{}", port);
        // Files live under www, nginx's root, so packs/new/1.json is served at /packs/new/1.json.
        for (std::size_t i = 0; i < files.size(); ++i)
            (i < catalogue ? s.nginx_catalogue : s.nginx_packs).push_back(s.nginx_base + "/" + files[i]);
        // nginx's workers may run as another user: the folder must be readable.
        zvk_testing::run_command("chmod -R a+rX " + zvk_testing::shell_quoted(root.string()));
        // Doubled braces come out as single ones; {0} is the folder and {1} the port. With the
        // daemon off nginx stays in the foreground, so the child process held here is nginx
        // itself. Its pid, log and temporary paths all lie in the test folder, and the high
        // keepalive_requests lets connections last through a default run of 20,000 requests.
        const auto conf = s.static_root.write(
            "nginx.conf",
            fmt::format("daemon off; worker_processes 4; pid {0}/nginx.pid; error_log {0}/error.log;\n"
                        "events {{ worker_connections 1024; }}\n"
                        "http {{ access_log off; client_body_temp_path {0}/body; proxy_temp_path {0}/proxy;\n"
                        "  fastcgi_temp_path {0}/fcgi; uwsgi_temp_path {0}/uwsgi; scgi_temp_path {0}/scgi;\n"
                        "  keepalive_requests 1000000;\n"
                        "  server {{ listen 127.0.0.1:{1}; root {0}/www; default_type application/json; }} }}\n",
                        root.string(), port));
        // Tries the fixed path first, as /usr/sbin may not be on the PATH of an ordinary user.
        const std::string nginx = std::filesystem::exists("/usr/sbin/nginx") ? "/usr/sbin/nginx" : "nginx";
        s.nginx = zvk_testing::ChildProcess::start({nginx, "-c", conf.string(), "-p", root.string()},
                                                  (root / "nginx.out").string());
        // Waits until nginx answers, or has ended.
        for (;;) {
            std::vector<Outcome> probe;
            run_calls({get(s.nginx_catalogue.front())}, probe);
            if (probe[0].status == 200) break;
            // Checked only after a failed probe. Without it, an nginx that ended at once, for
            // example over a bad configuration, would leave this loop waiting forever.
            if (!s.nginx.running()) return s.error = "nginx did not start: " + zvk_testing::text_of(root / "error.log"), false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }();
    (void)ready;
    return s;
}

// An unset, non-numeric, zero or negative value falls back to 20,000, since atol gives 0 for text
// without a number.
std::size_t requests_a_run() {
    const char* v = std::getenv("ZVK_BENCH_REQUESTS");
    const long n = v ? std::atol(v) : 0;
    return n > 0 ? static_cast<std::size_t>(n) : 20'000;
}

struct Figures {
    double rate = 0;
    double p99_ms = 0;
};

// nginx's figures, measured first, for the store's goal.
Figures nginx_catalogue_figures, nginx_pack_figures;

// Requests the given URLs and returns the figures of the last iteration. The call list is built
// before the loop, and a failed request ends the run early.
Figures load(benchmark::State& state, const std::vector<std::string>& urls) {
    std::vector<Call> calls;
    const std::size_t n = requests_a_run();
    // Spreads requests over the list instead of taking neighbours in turn. With 200 URLs the step
    // is 7919 mod 200 = 119, giving 0, 119, 38 and so on; 119 shares no factor with 200, so each
    // URL comes up once in every 200 requests.
    for (std::size_t i = 0; i < n; ++i) calls.push_back(get(urls[i * 7919 % urls.size()]));
    Figures f;
    for (auto _ : state) {
        std::vector<Outcome> out;
        const double wall = run_calls(calls, out);
        std::vector<double> times;
        for (const auto& o : out) {
            if (o.status != 200) {
                state.SkipWithError("a request failed");
                return f;
            }
            times.push_back(o.seconds);
        }
        // The percentile below is read by position, so the times must be in order.
        std::sort(times.begin(), times.end());
        f.rate = static_cast<double>(n) / wall;
        // For 20,000 requests this is index 19,800 of the sorted times, turned from seconds into
        // milliseconds.
        f.p99_ms = times[times.size() * 99 / 100] * 1000;
        // Reports only the time run_calls measured, leaving out the sorting and checking here.
        state.SetIterationTime(wall);
    }
    state.counters["pages_per_s"] = f.rate;
    state.counters["p99_ms"] = f.p99_ms;
    return f;
}

void BM_NginxCataloguePages(benchmark::State& state) {
    auto& s = stand();
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    // Kept outside the function because the store's catalogue benchmark derives its goal from it.
    nginx_catalogue_figures = load(state, s.nginx_catalogue);
    state.SetLabel("no goal: the anchor for the store's catalogue pages");
}

void BM_StoreCataloguePages(benchmark::State& state) {
    auto& s = stand();
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    const Figures f = load(state, s.store_catalogue);
    // The goal moves with the machine: if nginx reaches 40,000 pages/s, the store needs 20,000,
    // and a p99 below 20 ms as well.
    state.SetLabel(fmt::format("goal: at least {:.0f} pages/s (half of nginx's {:.0f}) and p99 under 20 ms: {}",
                               nginx_catalogue_figures.rate / 2, nginx_catalogue_figures.rate,
                               f.rate >= nginx_catalogue_figures.rate / 2 && f.p99_ms < 20 ? "met" : "not met"));
}

// Shows what the answer cache saves when read beside BM_StoreCataloguePages, which requests the
// same pages in the same order.
void BM_StoreCataloguePagesBuiltEachTime(benchmark::State& state) {
    auto& s = stand();
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    load(state, s.uncached_catalogue);
    state.SetLabel("no goal: the same pages with the answer cache off, each built from the database");
}

void BM_NginxPackPages(benchmark::State& state) {
    auto& s = stand();
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    nginx_pack_figures = load(state, s.nginx_packs);
    state.SetLabel("no goal: the anchor for the store's pack pages");
}

void BM_StorePackPages(benchmark::State& state) {
    auto& s = stand();
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    const Figures f = load(state, s.store_packs);
    // Compares against nginx's pack figures, not its catalogue figures, so that both sides served
    // the same answers.
    state.SetLabel(fmt::format("goal: at least {:.0f} pages/s (half of nginx's {:.0f}) and p99 under 20 ms: {}",
                               nginx_pack_figures.rate / 2, nginx_pack_figures.rate,
                               f.rate >= nginx_pack_figures.rate / 2 && f.p99_ms < 20 ? "met" : "not met"));
}

}  // namespace

// Benchmarks run in the order registered here, so each nginx one must stay ahead of the store one
// that reads its figures. A single iteration is enough, as it already covers thousands of
// requests, and manual time makes the library use the value load sets.
BENCHMARK(BM_NginxCataloguePages)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreCataloguePages)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreCataloguePagesBuiltEachTime)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NginxPackPages)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StorePackPages)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
