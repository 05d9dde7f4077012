// zvk_launch_driver WORD ...: calls the launcher's program starting as the
// launcher would, from wherever a test copied this program (the launcher's
// folder is this program's). Prints one line per result.
//   play PROFILE LOG     "started", or "error: {}"; then waits: "ended {status}"
//   start-game           as play, through the Play button's steps: the
//                        save backed up, the library from the environment
//   studio | open-url ADDRESS
//                        "ok" or "error: {}"
//   resources-root       the folder
//   unkept PROFILE LOG RECORDS HOLD
//                        starts the game (dropped while it runs), the
//                        studio, xdg-open for an address and for a folder;
//                        creates HOLD, waits until the four have ended, then
//                        prints "children:" and `ps -o stat= --ppid` of
//                        itself: a zombie shows as "Z"
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "zvk_launcher/app/play.hpp"
#include "zvk_launcher/launch/launch.hpp"
#include "zvk_packs/library.hpp"

namespace fs = std::filesystem;
namespace launch = zvk_launcher::launch;

namespace {

int result_line(const zvk_launcher::Result<void>& r) {
    if (r)
        std::printf("ok\n");
    else
        std::printf("error: %s\n", r.error().text().c_str());
    return 0;
}

// The pids the stand-ins recorded in `records`, once there are `count`.
std::set<pid_t> recorded(const fs::path& records, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::set<pid_t> pids;
    while (std::chrono::steady_clock::now() < deadline) {
        pids.clear();
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(records, error)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            const auto record = nlohmann::json::parse(in, nullptr, false);
            if (!record.is_discarded()) pids.insert(static_cast<pid_t>(record.value("pid", 0L)));
        }
        if (pids.size() >= count) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pids;
}

// Until none of them exists any more, a minute at most: a zombie still
// exists, a reaped child does not.
void wait_gone(const std::set<pid_t>& pids) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (pid_t pid : pids)
        while ((::kill(pid, 0) == 0 || errno != ESRCH) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string word = argc > 1 ? argv[1] : "";
    const bool start_game = word == "start-game" && argc == 2;
    if ((word == "play" && argc == 4) || start_game) {
        auto child = start_game ? zvk_launcher::app::start_game(zvk_packs::library_dir(), std::chrono::system_clock::now())
                                : launch::play(argv[2], argv[3]);
        if (!child) {
            std::printf("error: %s\n", child.error().text().c_str());
            return 0;
        }
        std::printf("started\n");
        std::fflush(stdout);
        std::printf("ended %s\n", child->wait().text().c_str());
        return 0;
    }
    if (word == "studio" && argc == 2) return result_line(launch::studio());
    if (word == "open-url" && argc == 3) return result_line(launch::open_url(argv[2]));
    if (word == "resources-root" && argc == 2) {
        std::printf("%s\n", launch::resources_root().c_str());
        return 0;
    }
    if (word == "unkept" && argc == 6) {
        {
            auto game = launch::play(argv[2], argv[3]);
            if (!game) std::printf("error: %s\n", game.error().text().c_str());
        }
        result_line(launch::studio());
        result_line(launch::open_url("https://example.invalid/"));
        launch::open_folder(argv[4]);
        std::ofstream(argv[5]) << "go\n";
        wait_gone(recorded(argv[4], 4));
        std::printf("children:\n");
        std::fflush(stdout);
        const std::string ps = "ps -o stat= --ppid " + std::to_string(::getpid());
        // The shell that runs ps is a child too, so the list is never empty.
        (void)std::system(ps.c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: zvk_launch_driver play PROFILE LOG | start-game | studio | open-url ADDRESS | resources-root | "
                         "unkept PROFILE LOG RECORDS HOLD\n");
    return 2;
}
