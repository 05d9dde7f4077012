#pragma once
// A throwaway PostgreSQL cluster for one test: initdb in a temporary
// folder, started with pg_ctl on a free loopback port (as the "postgres"
// user when the test runs as root, which PostgreSQL refuses to be), and
// stopped and removed when dropped.

#include <memory>
#include <optional>
#include <string>

#include "testing/temp_dir.hpp"

namespace zvk_testing {

class PostgresCluster {
public:
    // None when Debian's PostgreSQL is not installed or the cluster did not
    // start; `why` then says which.
    static std::unique_ptr<PostgresCluster> start(std::string& why);
    ~PostgresCluster();

    // "postgresql://postgres@127.0.0.1:PORT/postgres"
    const std::string& address() const { return address_; }

    // Whether a missing PostgreSQL must fail the test instead of skipping it
    // (the CI environment variable is set).
    static bool required();

private:
    PostgresCluster() = default;
    TempDir folder_;
    std::string bin_;
    std::string as_user_;  // "runuser -u postgres -- " or empty
    std::string address_;
    bool started_ = false;
};

}  // namespace zvk_testing
