/*
 * Collects replay text in two memory buffers and writes each to its own descriptor when it reaches
 * a block. The first write error is kept in failed_, which stops later writes and comes out in
 * finish. A descriptor of -1 means that the object no longer owns the file, and both the
 * destructor and the move constructor rely on that.
 */
#include "zvk_game/sim/replay_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zvk_game::sim {

namespace {

using zvk_core::IoError;

// Frames are written in blocks of about this many bytes.
constexpr std::size_t block = 1 << 20;

// A write may take fewer bytes than it was given, so the rest is tried again until none is left.
// One interrupted by a signal is simply repeated.
std::optional<IoError> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return zvk_core::io_error_from_errno(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

// Everything of `from`, from its start, appended to `to`.
std::optional<IoError> copy_all(int from, int to) {
    // The offset stands at the end after the frames were written, so reading without this would
    // find nothing.
    if (::lseek(from, 0, SEEK_SET) != 0) return zvk_core::io_error_from_errno(errno);
    std::vector<char> buffer(block);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return zvk_core::io_error_from_errno(errno);
        }
        if (n == 0) return std::nullopt;
        if (auto failed = write_all(to, {buffer.data(), static_cast<std::size_t>(n)})) return failed;
    }
}

std::filesystem::path beside(const std::filesystem::path& path, std::string_view suffix) {
    std::filesystem::path out = path;
    out += std::string(suffix);
    return out;
}

}  // namespace

zvk_core::Result<ReplayFile, IoError> ReplayFile::open(const std::filesystem::path& path) {
    const auto scratch = beside(path, ".frames.part");
    // Opened for reading too, because finish reads the frames back through this descriptor once
    // the name is gone.
    const int frames = ::open(scratch.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (frames < 0) return tl::make_unexpected(zvk_core::io_error_from_errno(errno));
    ::unlink(scratch.c_str());
    const int part = ::open(beside(path, ".part").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (part < 0) {
        // Kept before the close, which may set errno itself.
        const int code = errno;
        ::close(frames);
        return tl::make_unexpected(zvk_core::io_error_from_errno(code));
    }
    return ReplayFile(path, part, frames);
}

ReplayFile::ReplayFile(std::filesystem::path path, int part, int frames)
    : path_(std::move(path)), part_{part, {}}, frames_{frames, {}} {}

ReplayFile::ReplayFile(ReplayFile&& other) noexcept
    : path_(std::move(other.path_)),
      part_(std::move(other.part_)),
      frames_(std::move(other.frames_)),
      failed_(std::move(other.failed_)) {
    // The moved-from object must own nothing, or its destructor would close these descriptors and
    // remove the part file still in use.
    other.part_.fd = other.frames_.fd = -1;
}

ReplayFile::~ReplayFile() {
    if (frames_.fd >= 0) ::close(frames_.fd);
    // The part's descriptor is still open here only if finish never ran, since finish sets it to
    // -1 on success and on failure.
    if (part_.fd >= 0) {
        ::close(part_.fd);
        ::unlink(beside(path_, ".part").c_str());
    }
}

void ReplayFile::add(std::string_view text) { add(part_, text); }

void ReplayFile::add_frame(std::string_view text) { add(frames_, text); }

void ReplayFile::add(Output& out, std::string_view text) {
    out.pending += text;
    if (out.pending.size() >= block) flush(out);
}

void ReplayFile::flush(Output& out) {
    if (!failed_) failed_ = write_all(out.fd, out.pending);
    // Cleared even after a failure, so that a long run that can no longer write doesn't fill
    // memory.
    out.pending.clear();
}

// Each step runs only if those before it succeeded, apart from the close, and the first error is
// the one returned. Call it once: it gives up the part's descriptor.
zvk_core::Result<void, IoError> ReplayFile::finish(std::string_view tail) {
    flush(frames_);
    flush(part_);
    std::optional<IoError> failed = failed_;
    if (!failed) failed = copy_all(frames_.fd, part_.fd);
    if (!failed) failed = write_all(part_.fd, tail);
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (!failed && ::fsync(part_.fd) != 0) failed = zvk_core::io_error_from_errno(errno);
    const int fd = part_.fd;
    // Given up before the close, so that the destructor neither closes it twice nor removes the
    // part file.
    part_.fd = -1;
    const auto part = beside(path_, ".part");
    if (::close(fd) != 0 && !failed) failed = zvk_core::io_error_from_errno(errno);
    if (!failed && ::rename(part.c_str(), path_.c_str()) != 0) failed = zvk_core::io_error_from_errno(errno);
    if (failed) {
        ::unlink(part.c_str());
        return tl::make_unexpected(*failed);
    }
    return {};
}

}  // namespace zvk_game::sim
