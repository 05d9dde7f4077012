#pragma once
// The scripted HTTP stand-in (store_standin.py) started for one test: its
// routes given as JSON, its port read from its first line, the requests it
// saw read back from its log. Stopped when dropped.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/child_process.hpp"
#include "testing/temp_dir.hpp"

namespace zvk_testing {

class StoreStandin {
public:
    // None when python3 could not start it, with the reason in `why`.
    static std::unique_ptr<StoreStandin> start(const nlohmann::json& routes, std::string& why,
                                               const std::string& host = "127.0.0.1", int limit_seconds = 120);
    ~StoreStandin();

    int port() const { return port_; }
    const std::string& base() const { return base_; }  // "http://HOST:PORT"
    std::string url(const std::string& path) const { return base_ + path; }
    const std::filesystem::path& folder() const { return folder_.path(); }

    // Every request logged so far, oldest first.
    std::vector<nlohmann::json> requests() const;

private:
    StoreStandin() = default;
    TempDir folder_;
    ChildProcess server_;
    int port_ = 0;
    std::string base_;
};

}  // namespace zvk_testing
