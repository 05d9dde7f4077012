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
    const int fd = ::open(scratch.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return zvk_core::fail(zvk_core::io_error_from_errno(errno));
    ::unlink(scratch.c_str());
    return ReplayFile(path, fd);
}

ReplayFile::ReplayFile(std::filesystem::path path, int frames) : path_(std::move(path)), frames_(frames) {}

ReplayFile::ReplayFile(ReplayFile&& other) noexcept
    : path_(std::move(other.path_)),
      frames_(other.frames_),
      pending_(std::move(other.pending_)),
      failed_(std::move(other.failed_)) {
    other.frames_ = -1;
}

ReplayFile::~ReplayFile() {
    if (frames_ >= 0) ::close(frames_);
}

void ReplayFile::add(std::string_view frames) {
    pending_ += frames;
    if (pending_.size() >= block) flush();
}

void ReplayFile::flush() {
    if (!failed_) failed_ = write_all(frames_, pending_);
    pending_.clear();
}

zvk_core::Result<void, IoError> ReplayFile::finish(std::string_view head, std::string_view tail) {
    flush();
    if (failed_) return zvk_core::fail(*failed_);
    const auto part = beside(path_, ".part");
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return zvk_core::fail(zvk_core::io_error_from_errno(errno));
    std::optional<IoError> failed = write_all(fd, head);
    if (!failed) failed = copy_all(frames_, fd);
    if (!failed) failed = write_all(fd, tail);
    if (!failed && ::fsync(fd) != 0) failed = zvk_core::io_error_from_errno(errno);
    if (::close(fd) != 0 && !failed) failed = zvk_core::io_error_from_errno(errno);
    if (!failed && ::rename(part.c_str(), path_.c_str()) != 0) failed = zvk_core::io_error_from_errno(errno);
    if (failed) {
        ::unlink(part.c_str());
        return zvk_core::fail(*failed);
    }
    return {};
}

}  // namespace zvk_game::sim
