/*
 * Reads whole files into memory and replaces files through a temporary, on plain POSIX calls. Both
 * readers open, examine the open descriptor with fstat and then share one read loop, so the checks
 * and the bytes concern the same file even if the path is renamed meanwhile. Failures become an
 * IoError built from errno, which has to be picked up before another system call can change it.
 */
#include "zvk_core/files.hpp"

#include <fcntl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace zvk_core {

IoError io_error_from_errno(int code) {
    return IoError{code, std::strerror(code)};
}

namespace {

// Owns one descriptor and closes it on every way out of a scope. A negative value means there is
// nothing to close, which covers a failed open and a descriptor that was handed back. Do not copy
// it, since both copies would close the same number.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

IoError too_large(std::uint64_t max_bytes) {
    return IoError{EFBIG, fmt::format("larger than {} bytes", max_bytes)};
}

// Reads to the end, failing once more than `max_bytes` arrive.
Result<std::vector<std::uint8_t>, IoError> read_all(int fd, const struct stat& st, std::uint64_t max_bytes) {
    std::vector<std::uint8_t> out;
    // st_size is a hint only: files may grow or shrink while we read.
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(st.st_size, max_bytes)));
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            // A signal arrived before any data did; nothing is lost, so the read is tried again.
            if (errno == EINTR) continue;
            return fail(io_error_from_errno(errno));
        }
        if (n == 0) break;
        // Subtracting keeps the test free of overflow, as out never holds more than max_bytes.
        // With a limit of 11 and a first chunk of 12 bytes, 12 > 11 - 0 fails, while a file of
        // exactly the limit passes.
        if (static_cast<std::uint64_t>(n) > max_bytes - out.size()) return fail(too_large(max_bytes));
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

}  // namespace

Result<std::vector<std::uint8_t>, IoError> read_file(const std::filesystem::path& path) {
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) return fail(io_error_from_errno(errno));
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return fail(io_error_from_errno(errno));
    // Opening a folder read-only succeeds on Linux, so it is turned away here with the usual
    // error.
    if (S_ISDIR(st.st_mode)) return fail(io_error_from_errno(EISDIR));
    return read_all(f.fd, st, std::numeric_limits<std::uint64_t>::max());
}

Result<std::vector<std::uint8_t>, IoError> read_regular_file(const std::filesystem::path& path,
                                                             std::uint64_t max_bytes) {
    // Non-blocking, so that opening a pipe with no writer does not wait.
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (f.fd < 0) return fail(io_error_from_errno(errno));
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return fail(io_error_from_errno(errno));
    if (S_ISDIR(st.st_mode)) return fail(io_error_from_errno(EISDIR));
    if (!S_ISREG(st.st_mode)) return fail(IoError{0, "not a regular file"});
    // Refuses early from the reported size. read_all still counts the bytes, because the file may
    // grow after this check.
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return fail(too_large(max_bytes));
    return read_all(f.fd, st, max_bytes);
}

Result<void, IoError> write_atomic(const std::filesystem::path& path,
                                   const std::filesystem::path& temp,
                                   std::span<const std::uint8_t> bytes) {
    // The code comes in by value, so errno is read before unlink can overwrite it.
    auto failed = [&](int code) {
        ::unlink(temp.c_str());
        return fail(io_error_from_errno(code));
    };
    {
        Fd f{::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
        // Nothing was opened, so there is no temporary of ours to remove.
        if (f.fd < 0) return fail(io_error_from_errno(errno));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return failed(errno);
            }
            // A write may take only part of the bytes; the next round goes on after them.
            done += static_cast<std::size_t>(n);
        }
        // The data must be on disk before the rename, or a crash could leave the new name on an
        // incomplete file.
        if (::fsync(f.fd) != 0) return failed(errno);
        // The descriptor is taken out of its owner first, so that the result of close can be
        // checked and the destructor does not close it again.
        const int fd = f.fd;
        f.fd = -1;
        if (::close(fd) != 0) return failed(errno);
    }
    // The swap is atomic only within one file system; a temporary on another one makes rename
    // fail.
    if (::rename(temp.c_str(), path.c_str()) != 0) return failed(errno);
    return {};
}

std::filesystem::path with_extension(const std::filesystem::path& path, const std::string& ext) {
    std::filesystem::path out = path;
    // Replaces only the last extension and adds the dot if ext has none: "settings.ron" with
    // "ron.part" gives "settings.ron.part".
    out.replace_extension(ext);
    return out;
}

}  // namespace zvk_core
