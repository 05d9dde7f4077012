/*
 * Downloads one file under a temporary name and moves it to its target after the checks.
 * `fetch_checked` sets the limits and runs the transfer, which feeds a `ToFile` first the answer's
 * head and then its pieces; a text returned from either ends the transfer as its error. `ToFile`
 * writes, counts and hashes in the same pass, and `fetch_checked` then reads its open file, count
 * and hash to decide. Until the rename, each failure goes through `discard`, so the temporary file
 * does not outlive it.
 */
#include "zvk_launcher/updates/fetch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "zvk_core/text.hpp"
#include "zvk_launcher/fd.hpp"
#include "zvk_launcher/http/transfer.hpp"
#include "zvk_launcher/setup/names.hpp"
#include "zvk_launcher/setup/sha256.hpp"

namespace zvk_launcher::updates {
namespace fs = std::filesystem;
namespace {

// Accepts tab and 0x20 to 0x7e. Bytes from 0x80 up fail whether char is signed (negative) or not
// (too large).
bool printable(std::string_view text) {
    for (const char c : text)
        if (!(c == '\t' || (c >= 0x20 && c <= 0x7e))) return false;
    return true;
}

// Keeps a reference to the caller's `Progress`, which must outlive the transfer.
class ToFile : public http::Receiver {
public:
    ToFile(std::string name, fs::path part, std::optional<std::uint64_t> expected, setup::Progress& progress,
           std::uint64_t max_bytes)
        : name_(std::move(name)), part_(std::move(part)), expected_(expected), progress_(progress), max_(max_bytes) {}

    std::optional<std::string> head(const http::Head& head) override {
        // Tested before the file is opened, so a web page never creates one. Matching the
        // lower-cased start also catches "TEXT/HTML; charset=utf-8".
        if (head.content_type && printable(*head.content_type) &&
            zvk_core::ascii_lower(*head.content_type).starts_with("text/html"))
            return fmt::format(
                "{}: the link gave a web page, not the file (is it shared with anyone who has the link? Google Drive "
                "also refuses a file downloaded too often, for a day)",
                name_);
        // The caller's size goes before the one the host declares; 0 stands for unknown.
        progress_.total.store(expected_.value_or(head.length.value_or(0)));
        progress_.done.store(0);
        // Made afresh, never through a link planted at the name since the
        // old file went.
        file = Fd(::open(part_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!file) return fmt::format("{}: {}", setup::lossy(part_), std::strerror(errno));
        return std::nullopt;
    }

    std::optional<std::string> piece(std::span<const std::uint8_t> bytes) override {
        // Counted before anything is written, so the piece that crosses a limit never reaches the
        // disk. With 1000 expected, byte 1001 stops the transfer here; a file that is too short
        // shows only at the end.
        count += bytes.size();
        if (expected_ && count > *expected_) return fmt::format("{} is larger than the file reviewed: not installed", name_);
        if (count > max_) return fmt::format("{} is larger than {} bytes: not downloaded", name_, max_);
        sha.update(bytes);
        // `write` may take part of a piece: after 600 of 1000 bytes the loop goes on with the last
        // 400. A signal is retried, and a result of 0 becomes EIO instead of looping for ever.
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(file.get(), bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::string(std::strerror(n < 0 ? errno : EIO));
            at += static_cast<std::size_t>(n);
        }
        progress_.done.fetch_add(bytes.size());
        if (progress_.stopped()) return std::string("stopped");
        return std::nullopt;
    }

    // Lets the transfer notice a stop while no pieces arrive; `piece` checks for itself.
    bool stopped() override { return progress_.stopped(); }

    // Deletes the temporary file, when this download made it.
    void discard() {
        if (!file) return;
        file = Fd();
        ::unlink(part_.c_str());
    }

    Fd file;
    std::uint64_t count = 0;
    setup::Sha256 sha;

private:
    std::string name_;
    fs::path part_;
    std::optional<std::uint64_t> expected_;
    setup::Progress& progress_;
    std::uint64_t max_;
};

}  // namespace

fs::path part_path(const fs::path& target) {
    // The same folder as the target, so the final rename stays within one file system and swaps
    // the name in one step.
    return target.parent_path() / (setup::lossy(target.filename()) + ".part");
}

Result<Download> fetch_checked(std::string_view url, const fs::path& target, std::optional<std::uint64_t> expected_size,
                               std::optional<std::string> expected_sha256, setup::Progress& progress,
                               const Limits& limits) {
    http::Agent agent;
    agent.connect = limits.connect;
    agent.head = limits.head;
    agent.low_speed_bytes = limits.slow_bytes;
    agent.low_speed_window = limits.slow_window;
    // Makes a status such as 404 an error, so its body is not saved as the file.
    agent.error_statuses_fail = true;
    // With a known size the byte count and the speed floor bound the time; without one a steady,
    // endless answer needs this total.
    if (!expected_size) agent.overall = limits.unsized;
    const std::string name = setup::lossy(target.filename());
    const fs::path part = part_path(target);
    // A file or link left at the temporary name goes first, so that none is
    // left after a failure either.
    ::unlink(part.c_str());
    ToFile sink(name, part, expected_size, progress, limits.max_bytes);
    const http::Outcome outcome = http::perform(agent, {.method = "GET", .url = std::string(url)}, sink);
    auto fail_with = [&](std::string text) -> Result<Download> {
        sink.discard();
        return failure(std::move(text));
    };
    if (outcome.error) return fail_with(*outcome.error);
    // The transfer reported no error, yet no head arrived to open the file.
    if (!sink.file) return fail_with("no answer");
    if (expected_size && sink.count != *expected_size)
        return fail_with(fmt::format("{} is {} bytes, not the {} expected: not installed", name, sink.count, *expected_size));
    const auto digest = sink.sha.finish();
    const std::string hex = setup::hex(digest);
    // Hexadecimal digits match in either case, but the whole text must match: a digest with a
    // digit missing is refused.
    if (expected_sha256 && !zvk_core::eq_ignore_ascii_case(hex, *expected_sha256))
        return fail_with(fmt::format("{} does not match its checksum: not installed", name));
    if (limits.mode) (void)::fchmod(sink.file.get(), static_cast<mode_t>(*limits.mode));
    // The data must be on disk before the rename; otherwise a crash could leave the target's name
    // on incomplete contents.
    if (::fsync(sink.file.get()) != 0) return fail_with(std::strerror(errno));
    sink.file = Fd();
    // A failed rename leaves the checked file beside the target.
    if (::rename(part.c_str(), target.c_str()) != 0) return failure(fmt::format("{}: {}", setup::lossy(target), std::strerror(errno)));
    return Download{hex, sink.count};
}

}  // namespace zvk_launcher::updates
