#pragma once
// The stand-in OAuth provider (testing/oauth_provider/provider.py) as a
// running program, and the store settings that sign in through it.

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "testing/child_process.hpp"

namespace zvk_testing {

class OAuthStandIn {
public:
    // `script` is provider.py; the client id is "zvk-test", the secret the
    // first line of `secret_file`; `user` the user-info record; `fail`
    // ("token:500") makes a step fail. Logs to `folder`/provider.log. None
    // with the reason in `why` when it did not start.
    static std::unique_ptr<OAuthStandIn> start(const std::string& script, const std::filesystem::path& folder,
                                               const std::filesystem::path& secret_file, const nlohmann::json& user,
                                               const std::string& fail, std::string& why);

    const std::string& base() const { return base_; }  // "http://127.0.0.1:PORT"
    const std::filesystem::path& log() const { return log_; }

    // A store's settings text (write limits off) whose sign-in goes
    // through this provider, for a store listening on `store_port`; the
    // avatar is taken as the provider gives its address.
    std::string store_settings(int store_port, const std::string& extra = {}) const;

    void stop() { process_.stop(); }

private:
    OAuthStandIn() = default;
    ChildProcess process_;
    std::string base_;
    std::filesystem::path log_, secret_file_;
};

}  // namespace zvk_testing
