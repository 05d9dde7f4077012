#include "testing/store_standin.hpp"

#include <chrono>
#include <fstream>
#include <thread>

namespace zvk_testing {

std::unique_ptr<StoreStandin> StoreStandin::start(const nlohmann::json& routes, std::string& why,
                                                  const std::string& host, int limit_seconds) {
    std::unique_ptr<StoreStandin> s(new StoreStandin());
    const auto log = s->folder() / "requests.jsonl";
    const nlohmann::json script = {{"host", host}, {"log", log.string()}, {"limit", limit_seconds}, {"routes", routes}};
    const auto script_file = s->folder_.write("script.json", script.dump());
    const auto out = s->folder() / "out.txt";
    s->server_ = ChildProcess::start({"python3", ZVK_STORE_STANDIN, script_file.string()}, out.string());
    // Waits for the port line, or the end of the program.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const std::string text = text_of(out);
        // Waits for the whole line, so that a port caught half-written is not taken.
        if (const auto nl = text.find('\n'); nl != std::string::npos) {
            s->port_ = std::atoi(text.substr(0, nl).c_str());
            // atoi gives 0 for text that is not a number, so an error message on the first line
            // ends up here and is passed on in `why`.
            if (s->port_ <= 0) {
                why = "the stand-in said: " + text;
                return nullptr;
            }
            break;
        }
        if (!s->server_.running() || std::chrono::steady_clock::now() > deadline) {
            why = "the stand-in did not start: " + text;
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    s->base_ = "http://" + host + ":" + std::to_string(s->port_);
    return s;
}

StoreStandin::~StoreStandin() { server_.stop(); }

std::vector<nlohmann::json> StoreStandin::requests() const {
    std::vector<nlohmann::json> out;
    std::ifstream in(folder() / "requests.jsonl");
    for (std::string line; std::getline(in, line);) {
        auto entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_discarded()) out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace zvk_testing
