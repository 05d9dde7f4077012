/*
 * Starts a program through posix_spawn and returns at once, leaving a detached thread to wait for
 * its exit.
 */
#include "zvk_studio/packs/child.hpp"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace zvk_studio::packs {

zvk_core::Result<void, std::string> start_detached(const std::filesystem::path& program,
                                                   const std::vector<std::string>& args) {
    const std::string file = program.string();
    std::vector<std::string> words;
    words.reserve(args.size() + 1);
    words.push_back(file);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so they are taken only once that vector is
    // complete.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const bool search = file.find('/') == std::string::npos;
    const int error = search ? ::posix_spawnp(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ)
                             : ::posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawn returns its error number instead of setting errno.
    if (error != 0) return tl::make_unexpected(std::string(std::strerror(error)));
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait, so only EINTR repeats it; any other failure ends the
        // thread.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

}  // namespace zvk_studio::packs
