#pragma once
// A running pack store for tests: `zvk-store serve` on a fresh database in
// a temporary folder (SQLite, or a throwaway PostgreSQL cluster), seeded
// through `zvk-store admin` and the API, stopped when dropped.
//
// The seed: four accounts (admin, reviewer, player, player2); 60 approved
// listings "seed.pack-00" to "seed.pack-59" by player, even numbers Visual
// and odd Gameplay, every fourth named "Cup Hoops Arena {n}", installed by
// (n % 5) accounts and rated by player for the first ten; player's
// collection "Starter set" of the first three (the second switched off);
// player2's pending submission "pending.pack" 0.1.0; and player2's open
// report on the fourth listing.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "testing/child_process.hpp"
#include "testing/store/postgres_cluster.hpp"
#include "testing/temp_dir.hpp"

namespace zvk_testing {

enum class StoreBackend { Sqlite, Postgresql };

// For test names and messages.
inline void PrintTo(StoreBackend b, std::ostream* out) { *out << (b == StoreBackend::Sqlite ? "SQLite" : "PostgreSQL"); }

struct StoreOptions {
    StoreBackend backend = StoreBackend::Sqlite;
    // The settings file's text; the default lifts the write limits so that
    // the seed and the tests are not slowed.
    std::string settings = "StoreSettings(writes_per_minute_account: 0, writes_per_minute_address: 0)";
    bool seed = true;
    // Serve this database (a --db text) instead of a fresh one.
    std::string database{};
    // The port to listen on; 0 lets the system choose.
    int port = 0;
};

struct StoreAccount {
    std::string id;
    std::string token;
};

class StoreFixture {
public:
    // `program` is the zvk-store executable. None when the store could not
    // be started or seeded, with the reason in `why`; `skipped` tells a
    // missing PostgreSQL (a reason to skip outside CI) from a failure.
    static std::unique_ptr<StoreFixture> start(const std::string& program, const StoreOptions& options,
                                               std::string& why, bool& skipped);
    ~StoreFixture();

    const std::string& base() const { return base_; }          // "http://127.0.0.1:PORT"
    const std::string& database() const { return database_; }  // as given to --db
    const std::filesystem::path& folder() const { return folder_.path(); }
    std::string url(const std::string& path) const { return base_ + path; }

    // `zvk-store admin DB account NAME --role ROLE`.
    std::optional<StoreAccount> make_account(const std::string& name, const std::string& role) const;

    bool running() const { return server_.running(); }

    StoreAccount admin, reviewer, player, player2;
    std::vector<std::uint64_t> listings;  // the 60 approved ones, in seed order
    std::uint64_t pending = 0;
    std::string collection;
    std::uint64_t report = 0;

private:
    StoreFixture() = default;
    bool seed(std::string& why);

    TempDir folder_;
    std::unique_ptr<PostgresCluster> cluster_;
    std::string program_;
    std::string database_;
    std::string base_;
    ChildProcess server_;
};

}  // namespace zvk_testing
