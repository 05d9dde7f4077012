/*
 * Turns a request into zenity's arguments, runs it as a child with its output on a pipe and splits
 * the answer into paths. All three pickers go through the same helper and block until the child
 * has ended. A failed start, a cancelled dialog and an oversized answer all become an empty list
 * and then no value, so callers can't tell them apart.
 */
#include "gui/pickers.hpp"

#include <cerrno>
#include <cstring>
#include <iostream>

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; the child gets the whole environment through it.
extern char** environ;

namespace gui {
namespace {

// A printed answer is a few paths; more than this is not a picker's.
constexpr std::size_t max_answer_bytes = 16u << 20;

// The child's standard output and whether it ended with status 0; none
// when it could not be started (the reason on standard error).
std::optional<std::string> run_child(const std::vector<std::string>& arguments) {
    int out[2];
    if (pipe(out) != 0) {
        std::cerr << fmt::format("{}: no pipe: {}\n", arguments[0], std::strerror(errno));
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in this order: the write end must become standard output before
    // its original descriptor is closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<char*> argv;
    // The pointers lead into the strings of `arguments`, which must stay unchanged until the spawn
    // returns.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Searches PATH, and returns its error number instead of setting errno, hence
    // strerror(spawned) below.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Must come before the reading: while the parent holds a write end, the pipe never reports its
    // end and the loop would hang.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        std::cerr << fmt::format("{} could not be started: {}\n", arguments[0], std::strerror(spawned));
        return std::nullopt;
    }
    std::string printed;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Past the bound the rest is read and dropped, so the child ends.
        if (printed.size() < max_answer_bytes) printed.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    // Reaps the child so that no zombie is left. This waits until the pipe is drained, since a
    // child blocked on a full pipe could not exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An answer that reached the bound may have been cut short, so it counts as a failure rather
    // than giving a partial list.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || printed.size() >= max_answer_bytes) return std::string();
    return printed;
}

std::vector<std::filesystem::path> pick(PickKind kind, const PickRequest& request) {
    const auto printed = run_child(zenity_arguments(kind, request));
    if (!printed) return {};
    return zenity_paths(*printed);
}

}  // namespace

std::vector<std::string> zenity_arguments(PickKind kind, const PickRequest& request) {
    std::vector<std::string> out{"zenity", "--file-selection"};
    if (kind == PickKind::Folder) out.push_back("--directory");
    if (kind == PickKind::Files) {
        out.push_back("--multiple");
        // zenity's own separator "|" may be part of a file name.
        out.push_back("--separator=\n");
    }
    if (!request.title.empty()) out.push_back("--title=" + request.title);
    if (request.folder) {
        std::string folder = request.folder->string();
        // The closing slash makes the dialog open inside the folder; without it the last part
        // would be taken as a name to select in its parent.
        if (!folder.empty() && folder.back() != '/') folder += '/';
        out.push_back("--filename=" + folder);
    }
    if (kind != PickKind::Folder) {
        for (const FileFilter& filter : request.filters) {
            std::string patterns;
            // Extensions mp4 and m4v give "*.mp4 *.m4v". A filter without extensions is left out.
            for (const std::string& e : filter.extensions) patterns += (patterns.empty() ? "*." : " *.") + e;
            if (!patterns.empty()) out.push_back("--file-filter=" + filter.name + " | " + patterns);
        }
    }
    return out;
}

std::vector<std::filesystem::path> zenity_paths(const std::string& printed) {
    std::string text = printed;
    // Without this the answer's closing break would start one more, empty line. "/a\n/b\n" becomes
    // "/a\n/b", which splits at the one break left into two paths.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    std::vector<std::filesystem::path> out;
    if (text.empty()) return out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty()) out.emplace_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::optional<std::filesystem::path> ZenityPicker::pick_folder(const PickRequest& request) {
    auto paths = pick(PickKind::Folder, request);
    if (paths.empty()) return std::nullopt;
    return paths.front();
}

std::optional<std::filesystem::path> ZenityPicker::pick_file(const PickRequest& request) {
    auto paths = pick(PickKind::File, request);
    if (paths.empty()) return std::nullopt;
    return paths.front();
}

std::optional<std::vector<std::filesystem::path>> ZenityPicker::pick_files(const PickRequest& request) {
    auto paths = pick(PickKind::Files, request);
    if (paths.empty()) return std::nullopt;
    return paths;
}

}  // namespace gui
