/*
 * Runs a child program and lets a test wait for lines of its standard error before sending keys
 * through xdotool. A reader thread appends the pipe's bytes to err_ and sets ended_ at the end,
 * both under mutex_, and wakes waiters through more_. A wait scans whole lines from seen_ and
 * moves it past the line it finds, so successive waits walk forward through the output. The
 * window's id and focus are got at the first key press and kept without the lock, so presses
 * belong to one thread.
 */
#include "testing/watched_program.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "testing/run_command.hpp"

namespace zvk_testing {

namespace {

// The last `most` lines of `text`, each indented, for an error message.
std::string last_lines(std::string_view text, std::size_t most) {
    // Text ending in a newline yields no empty last line. With 23 lines and `most` at 20, the
    // result notes 3 lines before and shows the other 20.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    std::string out;
    if (lines.size() > most) out += fmt::format("\n  ({} lines before)", lines.size() - most);
    for (std::size_t i = lines.size() > most ? lines.size() - most : 0; i < lines.size(); ++i)
        out += fmt::format("\n  {}", lines[i]);
    return out;
}

}  // namespace

WatchedProgram::WatchedProgram(const std::vector<std::string>& words, const Env& env) {
    int fd = -1;
    child_ = ChildProcess::start_reading_err(words, env, &fd);
    // No reader thread runs in this case, so ended_ is set here; a later wait then fails at once
    // instead of using up its limit.
    if (fd < 0) {
        err_ = fmt::format("{}: could not be started\n", words.empty() ? std::string() : words[0]);
        ended_ = true;
        return;
    }
    // From here the thread owns fd and closes it when its loop ends.
    reader_ = std::jthread([this, fd](std::stop_token stop) { read_err(fd, stop); });
}

WatchedProgram::~WatchedProgram() {
    // Stopped before the join, so that the pipe can end and the reader leave its loop.
    child_.stop();
    reader_ = {};  // asks it to stop and joins it
}

void WatchedProgram::read_err(int fd, std::stop_token stop) {
    char buffer[4096];
    // Polled, so that a grandchild that kept the pipe open cannot hold the
    // thread past the program's end.
    while (!stop.stop_requested()) {
        pollfd p{fd, POLLIN, 0};
        // The timeout brings the loop back to its stop check at least every 100 ms while the pipe
        // is silent.
        const int ready = ::poll(&p, 1, 100);
        if (ready == 0) continue;
        const ssize_t n = ready < 0 ? 0 : ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Taken only after the read, so that waiters can scan err_ while the thread waits for
        // data. Leaving the loop releases it, which the second lock below needs, as the mutex is
        // not recursive.
        const std::lock_guard lock(mutex_);
        if (n <= 0) break;
        err_.append(buffer, static_cast<std::size_t>(n));
        more_.notify_all();
    }
    ::close(fd);
    const std::lock_guard lock(mutex_);
    // Reached on a stop request as well as at the pipe's end, so no waiter is left sleeping.
    ended_ = true;
    more_.notify_all();
}

zvk_core::Result<std::string, std::string> WatchedProgram::await(std::string_view text, std::chrono::milliseconds limit) {
    return await_any({text}, limit);
}

zvk_core::Result<std::string, std::string> WatchedProgram::await_any(const std::vector<std::string_view>& texts,
                                                                     std::chrono::milliseconds limit) {
    // One deadline for the whole call: lines that do not match do not extend it.
    const auto until = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(mutex_);
    // A local position, so that a failed wait leaves seen_ alone and the same lines stay open to
    // the next wait.
    std::size_t looked = seen_;  // where the first line not yet looked at starts
    for (;;) {
        // Whole lines only, and the last piece once the pipe has ended.
        while (looked < err_.size()) {
            const auto end = err_.find('\n', looked);
            // A half line waits for its rest: after "rea", `looked` stays put until "dy" and the
            // newline come, and then "ready" is tested whole.
            if (end == std::string::npos && !ended_) break;
            const std::size_t stop = end == std::string::npos ? err_.size() : end;
            const std::string line = err_.substr(looked, stop - looked);
            looked = end == std::string::npos ? err_.size() : end + 1;
            if (std::any_of(texts.begin(), texts.end(), [&](std::string_view t) { return line.find(t) != std::string::npos; })) {
                // Lines passed over on the way are given up too, so waits must follow the order in
                // which the program prints.
                seen_ = looked;
                return line;
            }
        }
        // Measured under the same lock as the scan, so nothing appended in between is missed. When
        // the end of the pipe wakes the wait, the loop scans once more and takes an unfinished
        // last line.
        const std::size_t had = err_.size();
        if (ended_ || !more_.wait_until(lock, until, [&] { return ended_ || err_.size() > had; })) break;
    }
    const std::string since = err_.substr(seen_);
    const bool ended = ended_;
    // Released before waiting on the child, which can take seconds; the message below uses the
    // copies made under the lock.
    lock.unlock();
    std::string awaited;
    for (const std::string_view t : texts) awaited += fmt::format("{}\"{}\"", awaited.empty() ? "" : " or ", t);
    std::string why =
        fmt::format("waited {:.1f} s for a line holding {}", std::chrono::duration<double>(limit).count(), awaited);
    if (ended) {
        // The pipe can close shortly before the process has exited, hence a wait for the status.
        const auto status = child_.wait(std::chrono::seconds(5));
        why = fmt::format("{} but the program ended{}", why,
                          status && *status >= 0 ? fmt::format(" with status {}", *status) : std::string(" by a signal"));
    }
    if (since.empty()) return tl::unexpected(why + "; nothing came");
    return tl::unexpected(fmt::format("{}; instead came:{}", why, last_lines(since, 20)));
}

zvk_core::Result<std::string, std::string> WatchedProgram::window() {
    if (!window_.empty()) return window_;
    if (!child_.running()) return tl::unexpected(std::string("the program ended before its window was looked for"));
    // By process, not by title, so that no other window is taken.
    const CommandResult found = run_command(fmt::format("timeout {} xdotool search --sync --onlyvisible --pid {} | head -n 1",
                                                        kWait.count(), child_.pid()));
    std::string id = found.output;
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    // A pipeline's exit status is that of `head`, so success is judged by the text: an id is
    // digits only. That also lets focus() put it in a command unquoted.
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
        return tl::unexpected(fmt::format("no window of process {} showed: {}", child_.pid(), found.output));
    window_ = id;
    return window_;
}

zvk_core::Result<void, std::string> WatchedProgram::focus() {
    if (focused_) return {};
    const auto id = window();
    if (!id) return tl::unexpected(id.error());
    const CommandResult focused = run_command(fmt::format("timeout {} xdotool windowfocus --sync {}", kWait.count(), *id));
    if (focused.status != 0) return tl::unexpected(fmt::format("window {} took no focus: {}", *id, focused.output));
    // Set only on success, so a failed attempt is repeated at the next press; once set, focus is
    // not asked for again.
    focused_ = true;
    return {};
}

zvk_core::Result<void, std::string> WatchedProgram::press(const std::string& key) {
    if (auto f = focus(); !f) return f;
    // Quoted because the key name becomes part of a shell command line.
    const CommandResult r = run_command("xdotool key " + shell_quoted(key));
    if (r.status != 0) return tl::unexpected(fmt::format("xdotool key {}: {}", key, r.output));
    return {};
}

zvk_core::Result<void, std::string> WatchedProgram::press_after(std::string_view text, const std::string& key,
                                                                std::chrono::milliseconds limit) {
    const auto line = await(text, limit);
    if (!line) return tl::unexpected(fmt::format("before {}: {}", key, line.error()));
    return press(key);
}

zvk_core::Result<void, std::string> WatchedProgram::drive(const std::vector<Step>& steps, std::chrono::milliseconds limit) {
    for (const Step& step : steps) {
        // The limit counts for each step anew: three steps with 10 s each may wait 30 s for their
        // lines.
        auto pressed = step.line.empty() ? press(step.key) : press_after(step.line, step.key, limit);
        if (!pressed) return pressed;
    }
    return {};
}

WatchedProgram::Exit WatchedProgram::finish(std::chrono::milliseconds limit) {
    Exit out;
    const auto status = child_.wait(limit);
    // Without a status within the limit, `status` keeps its -1, and the program is then ended
    // below.
    if (status) out.status = *status;
    child_.stop();
    {
        // The pipe ends with the program; a grandchild holding it is not waited for long.
        std::unique_lock lock(mutex_);
        more_.wait_for(lock, std::chrono::seconds(5), [&] { return ended_; });
    }
    // Joined after the block above has released the mutex, since the reader needs it to finish.
    // After the join err_ no longer grows, so the copy taken next is final.
    reader_ = {};
    out.err = err();
    return out;
}

WatchedProgram::Exit WatchedProgram::close(std::chrono::milliseconds limit) {
    child_.signal(SIGTERM);
    return finish(limit);
}

std::string WatchedProgram::err() const {
    // Gives a copy, as the reader may append as soon as the lock is gone.
    const std::lock_guard lock(mutex_);
    return err_;
}

}  // namespace zvk_testing
