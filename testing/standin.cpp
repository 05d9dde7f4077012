// The stand-in for a program that the launcher starts (built as
// "zvk-game", "zvk-studio" and "xdg-open"): it records how it was started
// and ends as told, so that tests see what the launcher handed it.
//
// Environment:
//   ZVK_STUB_RECORDS  folder for the record "{name}-{pid}.json": name, pid,
//                     args, cwd and env (written whole, then renamed in)
//   ZVK_STUB_HOLD     a file whose appearance it waits for (two minutes at
//                     most) before ending
//   ZVK_STUB_EXIT     its exit status (0 when unset)
// It writes "{name}: stdout" and "{name}: stderr" on its two streams.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

extern char** environ;

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const std::string name = argc > 0 ? fs::path(argv[0]).filename().string() : "standin";
    std::printf("%s: stdout\n", name.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "%s: stderr\n", name.c_str());

    if (const char* records = std::getenv("ZVK_STUB_RECORDS")) {
        nlohmann::json record;
        record["name"] = name;
        record["pid"] = static_cast<long>(::getpid());
        record["args"] = nlohmann::json::array();
        for (int i = 1; i < argc; ++i) record["args"].push_back(argv[i]);
        std::error_code error;
        record["cwd"] = fs::current_path(error).string();
        record["env"] = nlohmann::json::object();
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const auto eq = entry.find('=');
            if (eq != std::string::npos) record["env"][entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        const fs::path file = fs::path(records) / (name + "-" + std::to_string(::getpid()) + ".json");
        const fs::path part = fs::path(file).concat(".part");
        std::ofstream(part) << record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        fs::rename(part, file, error);
    }
    if (const char* hold = std::getenv("ZVK_STUB_HOLD")) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        std::error_code error;
        while (!fs::exists(hold, error) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const char* status = std::getenv("ZVK_STUB_EXIT");
    return status ? std::atoi(status) : 0;
}
