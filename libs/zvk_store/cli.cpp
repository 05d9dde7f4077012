/*
 * Turns the command line into either a running server or a single administrative change. run picks
 * the command and passes on the remaining arguments; every failure goes through fail, which prints
 * to stderr and gives exit code 1. serve checks its arguments, settings and secret before it opens
 * the database and starts the server, then sleeps until a stop signal arrives. admin opens the
 * database itself and needs no server.
 */
#include "zvk_store/cli.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zvk_store/admin.hpp"
#include "zvk_store/http/server.hpp"
#include "zvk_store/oauth/secret.hpp"
#include "zvk_store/settings.hpp"
#include "zvk_store/store.hpp"

namespace zvk_store {
namespace {

constexpr const char* usage =
    "usage: zvk-store serve --db DB [--listen 127.0.0.1:PORT] [--settings FILE]\n"
    "       zvk-store admin DB account NAME [--role player|reviewer|admin]\n"
    "       zvk-store admin DB role ID ROLE\n";

int fail(const std::string& text) {
    std::fprintf(stderr, "zvk-store: %s\n", text.c_str());
    return 1;
}

int serve(const std::vector<std::string>& args) {
    std::string db, listen = "127.0.0.1:8080", settings_path = "store.ron";
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option at the very end has no value, so it falls through to the unknown-argument
        // error.
        const bool has_value = i + 1 < args.size();
        if (args[i] == "--db" && has_value) db = args[++i];
        else if (args[i] == "--listen" && has_value) listen = args[++i];
        else if (args[i] == "--settings" && has_value) settings_path = args[++i];
        else return fail(fmt::format("unknown argument {}\n{}", args[i], usage));
    }
    if (db.empty()) return fail(std::string("serve needs --db\n") + usage);
    // The last colon divides host from port, so a host that itself has colons, as in [::1]:8080,
    // stays whole.
    const std::size_t colon = listen.rfind(':');
    if (colon == std::string::npos) return fail(fmt::format("--listen {} is not HOST:PORT", listen));
    const std::string host = listen.substr(0, colon);
    char* end = nullptr;
    const unsigned long port = std::strtoul(listen.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || port > 65535 || colon + 1 == listen.size())
        return fail(fmt::format("--listen {} is not HOST:PORT", listen));
    auto settings = read_settings(settings_path);
    if (!settings) return fail(settings.error().text());
    auto secret = oauth::read_client_secret(settings->oauth);
    if (!secret) return fail(secret.error());
    // Before any thread: libcurl's set-up is not thread-safe.
    curl_global_init(CURL_GLOBAL_DEFAULT);

    // The signals are waited for below, on this thread only.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // A new thread inherits its creator's signal mask, so this must come before the server starts.
    // Otherwise SIGINT or SIGTERM could reach another thread and end the process without the
    // orderly return below.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of killing
    // the process.
    signal(SIGPIPE, SIG_IGN);

    // One session per configured thread.
    auto database = db::Database::open(db, settings->threads);
    if (!database) return fail(database.error().text());
    Store store(**database, *settings, std::move(*secret));
    auto server = http::Server::start(store, host, static_cast<std::uint16_t>(port));
    if (!server) return fail(server.error());
    std::printf("zvk-store: listening on http://%s:%u\n", host.c_str(), static_cast<unsigned>((*server)->port()));
    // Piped output is buffered, so without the flush a waiting program would not see the address
    // until much later.
    std::fflush(stdout);
    int signal_number = 0;
    sigwait(&stop, &signal_number);
    // Locals are destroyed in reverse order: the server goes first, then the store and the
    // database it was started on.
    return 0;
}

int admin(const std::vector<std::string>& args) {
    if (args.size() < 2) return fail(usage);
    auto database = db::Database::open(args[0], 1);
    if (!database) return fail(database.error().text());
    const std::string& what = args[1];
    // The size is checked before args[3] is read. Three arguments mean the default role player;
    // five must have --role in fourth place.
    if (what == "account" && (args.size() == 3 || (args.size() == 5 && args[3] == "--role"))) {
        auto made = make_account(**database, args[2], args.size() == 5 ? args[4] : "player");
        if (!made) return fail(made.error());
        std::printf("id: %s\ntoken: %s\n", made->id.c_str(), made->token.c_str());
        return 0;
    }
    if (what == "role" && args.size() == 4) {
        auto ok = set_role(**database, args[2], args[3]);
        if (!ok) return fail(ok.error());
        return 0;
    }
    return fail(usage);
}

}  // namespace

// Removes the command word, so that serve and admin count their arguments from zero.
int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return fail(usage);
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "serve") return serve(args);
    if (command == "admin") return admin(args);
    return fail(usage);
}

}  // namespace zvk_store
