/*
 * Runs a throwaway PostgreSQL server for tests: it finds the installed programs, creates a data
 * folder, starts the server on a free loopback port and stops it on destruction. Each step that
 * fails returns null with the reason, including the command's output where there is one.
 */
#include "testing/store/postgres_cluster.hpp"

#include <fmt/format.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "testing/run_command.hpp"
#include "testing/store/free_port.hpp"

namespace zvk_testing {
namespace {

// The newest installed server's programs.
std::string server_bin() {
    std::error_code ec;
    std::string best;
    // With the error code, a missing folder gives an empty loop instead of an exception, and the
    // result stays empty.
    for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const auto bin = e.path() / "bin";
        if (std::filesystem::exists(bin / "initdb") && std::filesystem::exists(bin / "pg_ctl") && bin.string() > best)
            best = bin.string();
    }
    return best;
}

}  // namespace

// Being set is enough; the variable's value is not looked at.
bool PostgresCluster::required() { return std::getenv("CI") != nullptr; }

std::unique_ptr<PostgresCluster> PostgresCluster::start(std::string& why) {
    std::unique_ptr<PostgresCluster> c(new PostgresCluster());
    c->bin_ = server_bin();
    if (c->bin_.empty()) {
        why = "PostgreSQL's server programs are not installed";
        return nullptr;
    }
    const auto& dir = c->folder_.path();
    // PostgreSQL refuses to run as root, so root hands the folder to the postgres user and runs
    // the commands as that user. For others the prefix stays empty.
    if (::geteuid() == 0) {
        const passwd* pg = ::getpwnam("postgres");
        if (!pg) {
            why = "there is no postgres user";
            return nullptr;
        }
        if (::chown(dir.c_str(), pg->pw_uid, pg->pw_gid) != 0) {
            why = "could not give the folder to postgres";
            return nullptr;
        }
        c->as_user_ = "runuser -u postgres -- ";
    }
    const std::string data = (dir / "data").string();
    auto init = run_command(fmt::format("{}{}/initdb -D {} -U postgres -A trust --no-sync --no-instructions 2>&1",
                                        c->as_user_, c->bin_, shell_quoted(data)));
    if (init.status != 0) {
        why = "initdb failed: " + init.output;
        return nullptr;
    }
    const int port = free_port();
    // The socket goes into the cluster's own folder. Durability is switched off for speed, as the
    // data need not survive a crash.
    const std::string options = fmt::format("-p {} -k {} -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off",
                                            port, dir.string());
    // -w waits up to 60 seconds for the server to be ready, so the address works once this
    // succeeds.
    auto run = run_command(fmt::format("{}{}/pg_ctl -D {} -o {} -l {} -w -t 60 start 2>&1", c->as_user_, c->bin_,
                                       shell_quoted(data), shell_quoted(options), shell_quoted((dir / "log").string())));
    if (run.status != 0) {
        why = "pg_ctl start failed: " + run.output;
        return nullptr;
    }
    // Set after a successful start, so that the destructor of a half-built cluster runs no stop
    // command.
    c->started_ = true;
    c->address_ = fmt::format("postgresql://postgres@127.0.0.1:{}/postgres", port);
    return c;
}

PostgresCluster::~PostgresCluster() {
    if (!started_) return;
    // Waits for the stop while folder_ still exists, since members are destroyed after this body.
    // Immediate mode skips the clean shutdown.
    run_command(fmt::format("{}{}/pg_ctl -D {} -m immediate -w stop >/dev/null 2>&1", as_user_, bin_,
                            shell_quoted((folder_.path() / "data").string())));
}

}  // namespace zvk_testing
