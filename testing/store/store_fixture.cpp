/*
 * Brings up one store process and hands back a fixture that is ready to take requests. The start
 * picks a database, writes the settings, launches the server with its output going to a log, and
 * polls that log until the listening line gives the base address. Seeding comes last because its
 * requests are built on that address and need the tokens that the admin command prints. When a
 * step fails the reason is put in `why` and the half-built fixture is dropped, which stops the
 * server.
 */
#include "testing/store/store_fixture.hpp"

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "testing/run_command.hpp"
#include "testing/store/http_client.hpp"
#include "testing/store/submission_body.hpp"

namespace zvk_testing {
namespace {

// Returns the rest of the line after the first `key`, wherever in the output the key stands. A
// missing key gives an empty string, which make_account takes as a failure. A last line without a
// newline is read to the end of the output.
std::string line_value(const std::string& output, const std::string& key) {
    const std::size_t at = output.find(key);
    if (at == std::string::npos) return {};
    const std::size_t start = at + key.size();
    return output.substr(start, output.find('\n', start) - start);
}

}  // namespace

std::unique_ptr<StoreFixture> StoreFixture::start(const std::string& program, const StoreOptions& options,
                                                  std::string& why, bool& skipped) {
    skipped = false;
    std::unique_ptr<StoreFixture> f(new StoreFixture());
    f->program_ = program;
    // A database named in the options wins over `backend`, so no cluster is started for it.
    if (!options.database.empty()) {
        f->database_ = options.database;
    } else if (options.backend == StoreBackend::Postgresql) {
        f->cluster_ = PostgresCluster::start(why);
        if (!f->cluster_) {
            // Only this path sets `skipped`; the cluster has already put its reason in `why`.
            // Later failures leave it false, so they count as real errors.
            skipped = true;
            return nullptr;
        }
        f->database_ = f->cluster_->address();
    } else {
        f->database_ = "sqlite:" + (f->folder() / "store.sqlite").string();
    }
    const auto settings = f->folder_.write("store.ron", options.settings);
    const auto log = f->folder() / "serve.log";
    f->server_ = ChildProcess::start(
        {program, "serve", "--db", f->database_, "--listen", fmt::format("127.0.0.1:{}", options.port), "--settings", settings.string()}, log.string());
    // Waits for the line the program prints once it listens, or its end.
    const std::string said = "zvk-store: listening on ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const std::string text = text_of(log);
        // The newline must be there too: the log is read while the server writes it, and a line
        // caught halfway could give an address with its port cut short.
        if (const auto at = text.find(said); at != std::string::npos && text.find('\n', at) != std::string::npos) {
            f->base_ = line_value(text, said);
            break;
        }
        // The log text goes into the message, so a server that ended at once shows its own error.
        if (!f->server_.running() || std::chrono::steady_clock::now() > deadline) {
            why = "zvk-store serve did not start: " + text;
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Needs `base_`, which url() puts before each path.
    if (options.seed && !f->seed(why)) return nullptr;
    return f;
}

// Stops the server before the members are destroyed, so it is no longer using the database when
// the cluster and the folder go.
StoreFixture::~StoreFixture() { server_.stop(); }

// Runs the admin command on the same database the server has open. Error output is folded into the
// captured text, and a zero exit still counts as a failure unless both the id and the token were
// printed.
std::optional<StoreAccount> StoreFixture::make_account(const std::string& name, const std::string& role) const {
    auto r = run_command(fmt::format("{} admin {} account {} --role {} 2>&1", shell_quoted(program_),
                                     shell_quoted(database_), shell_quoted(name), shell_quoted(role)));
    if (r.status != 0) return std::nullopt;
    StoreAccount a{line_value(r.output, "id: "), line_value(r.output, "token: ")};
    if (a.id.empty() || a.token.empty()) return std::nullopt;
    return a;
}

// Runs in a fixed order: accounts first for their tokens, then listings, whose ids the installs,
// ratings, collection and report refer to. Stops at the first unexpected reply.
bool StoreFixture::seed(std::string& why) {
    const std::pair<StoreAccount*, std::pair<const char*, const char*>> accounts[] = {
        {&admin, {"Admin", "admin"}},
        {&reviewer, {"Reviewer", "reviewer"}},
        {&player, {"Player", "player"}},
        {&player2, {"Player Two", "player"}},
    };
    for (auto& [slot, what] : accounts) {
        auto a = make_account(what.first, what.second);
        if (!a) {
            why = fmt::format("zvk-store admin could not make {}", what.first);
            return false;
        }
        *slot = *a;
    }
    // Checks the exact status, and on a mismatch leaves the step, status, body and transport error
    // in `why`.
    auto expect = [&](const HttpReply& r, long status, const std::string& what) {
        if (r.status == status) return true;
        why = fmt::format("{}: {} {} {}", what, r.status, r.body, r.error);
        return false;
    };
    for (int n = 0; n < 60; ++n) {
        SubmissionFacts facts;
        facts.id = fmt::format("seed.pack-{:02}", n);
        // "Hoops" stands in the name when n % 4 is 0 and in the description when it is 1, so a
        // search over both fields has 15 listings of each sort to find. Listing 4 matches by name,
        // listing 5 by description, 6 and 7 by neither.
        facts.name = n % 4 == 0 ? fmt::format("Cup Hoops Arena {}", n) : fmt::format("Street Court {}", n);
        facts.kind = n % 2 == 0 ? "Visual" : "Gameplay";
        facts.description = n % 4 == 1 ? "Hoops at night." : "A court for the seed.";
        facts.size = 1000 + static_cast<std::uint64_t>(n);
        auto r = http_send("POST", url("/listings"), player.token, submission_body(facts));
        if (!expect(r, 201, "seed submission")) return false;
        const std::uint64_t listing = r.json().value("listing", std::uint64_t{0});
        // Approved by the reviewer's account right after its submission, so `listings[n]` is the
        // approved listing of "seed.pack-n" and the loops below can index by n.
        auto d = http_send("POST", url(fmt::format("/review/{}", listing)), reviewer.token,
                           {{"decision", "approve"}, {"note", ""}});
        if (!expect(d, 204, "seed approval")) return false;
        listings.push_back(listing);
    }
    const StoreAccount* installers[] = {&admin, &reviewer, &player, &player2};
    for (int n = 0; n < 60; ++n) {
        // n % 5 is at most 4, the number of installers. Listing 7 gets two installs, by admin and
        // reviewer; listing 5 gets none. Over the 60 listings that makes 120.
        for (int k = 0; k < n % 5 && k < 4; ++k) {
            auto r = http_send("POST", url("/installs"), installers[k]->token, {{"listing", listings[static_cast<std::size_t>(n)]}});
            if (!expect(r, 204, "seed install")) return false;
        }
    }
    for (int n = 0; n < 10; ++n) {
        // Stars run 1 to 5 twice: listing 0 gets 1, listing 4 gets 5 and listing 5 gets 1 again.
        auto r = http_send("PUT", url(fmt::format("/ratings/{}", listings[static_cast<std::size_t>(n)])), player.token,
                           {{"stars", n % 5 + 1}});
        if (!expect(r, 204, "seed rating")) return false;
    }
    auto c = http_send("POST", url("/collections"), player.token,
                       {{"description", "Three to start with."},
                        {"items",
                         {{{"enabled", true}, {"listing", listings[0]}},
                          {{"enabled", false}, {"listing", listings[1]}},
                          {{"enabled", true}, {"listing", listings[2]}}}},
                        {"name", "Starter set"}});
    if (!expect(c, 201, "seed collection")) return false;
    collection = c.json().value("id", "");
    // Submitted like the others but with no review call after it, so it stays pending.
    SubmissionFacts facts;
    facts.id = "pending.pack";
    facts.version = "0.1.0";
    facts.name = "Pending pack";
    auto p = http_send("POST", url("/listings"), player2.token, submission_body(facts));
    if (!expect(p, 201, "seed pending submission")) return false;
    pending = p.json().value("listing", std::uint64_t{0});
    auto rep = http_send("POST", url("/reports"), player2.token,
                         {{"note", "It does not load."}, {"reason", "broken"}, {"target_id", listings[3]},
                          {"target_kind", "listing"}});
    if (!expect(rep, 204, "seed report")) return false;
    // A 204 reply has no body to take an id from, so the report's id is read back from the
    // reviewer's list. On a fresh database this report is the only entry.
    auto open = http_get(url("/review/reports"), reviewer.token).json();
    if (!open.is_array() || open.empty()) {
        why = "the seed report is not listed";
        return false;
    }
    report = open[0].value("id", std::uint64_t{0});
    return true;
}

}  // namespace zvk_testing
