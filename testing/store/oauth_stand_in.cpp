/*
 * Starts the Python provider as a child process and learns its address from the line it prints to
 * an output file. That address then goes into the settings text that points a store at the
 * provider. A failed start returns null and puts the output so far into the reason.
 */
#include "testing/store/oauth_stand_in.hpp"

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "testing/temp_dir.hpp"

namespace zvk_testing {

std::unique_ptr<OAuthStandIn> OAuthStandIn::start(const std::string& script, const std::filesystem::path& folder,
                                                   const std::filesystem::path& secret_file, const nlohmann::json& user,
                                                   const std::string& fail, std::string& why) {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<OAuthStandIn> p(new OAuthStandIn());
    p->log_ = folder / "provider.log";
    p->secret_file_ = secret_file;
    std::vector<std::string> words = {"python3", script, "--log", p->log_.string(), "--client-id", "zvk-test",
                                      "--secret-file", secret_file.string(), "--user", user.dump()};
    if (!fail.empty()) words.insert(words.end(), {"--fail", fail});
    const auto out = folder / "provider.out";
    p->process_ = ChildProcess::start(words, out.string());
    // Waits for the line it prints once it listens, or its end.
    const std::string said = "oauth_provider: listening on ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const std::string text = text_of(out);
        // The newline must be there too, or a half-written line could yield a cut-off address. The
        // base is what stands between the prefix and that newline.
        if (auto at = text.find(said); at != std::string::npos && text.find('\n', at) != std::string::npos) {
            p->base_ = text.substr(at + said.size(), text.find('\n', at) - at - said.size());
            return p;
        }
        // An early exit ends the wait at once; a provider that stays silent is given 30 seconds.
        if (!p->process_.running() || std::chrono::steady_clock::now() > deadline) {
            why = "the stand-in provider did not start: " + text;
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// `extra` goes in right before "oauth:", so when not empty it must end with its own comma. The
// doubled braces come out as a literal {avatar}.
std::string OAuthStandIn::store_settings(int store_port, const std::string& extra) const {
    return fmt::format(
        "StoreSettings(writes_per_minute_account: 0, writes_per_minute_address: 0, {3}oauth: OAuth("
        "authorize_url: \"{0}/authorize\", token_url: \"{0}/token\", user_url: \"{0}/user\", client_id: \"zvk-test\","
        " avatar_url: \"{{avatar}}\", redirect_url: \"http://127.0.0.1:{1}/auth/discord/return\", secret_file: \"{2}\"))",
        base_, store_port, secret_file_.string(), extra);
}

}  // namespace zvk_testing
