/*
 * Opens an outgoing TCP connection within a time-out, then sends and reads on it with blocking
 * calls. connect starts on a non-blocking socket, waits with poll, then makes it blocking again
 * and gives it send and receive time-outs. read_some puts a poll against the caller's own deadline
 * in front of its recv. A Stream owns its descriptor: a move leaves -1 behind, and the destructor
 * closes what is not negative.
 */
#include "zvk_net/tcp.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace zvk_net::tcp {
namespace {

udp::Error last_error() { return {errno, std::system_category()}; }
udp::Error error_of(int e) { return {e, std::system_category()}; }

// Milliseconds left, within what poll takes: a past deadline gives 0, since a negative wait would
// make poll block for ever, and the upper limit keeps the cast to int in range.
int poll_ms(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
}

// Gives at least 1 microsecond, as a zero timeval switches a socket's time-out off. 1,500 ms
// becomes 1 s and 500,000 us.
timeval timeval_of(Duration d) {
    const auto us = std::max<Duration::rep>(d.count() / 1000, 1);
    return {static_cast<time_t>(us / 1'000'000), static_cast<suseconds_t>(us % 1'000'000)};
}

}  // namespace

udp::Result<Stream> Stream::connect(const udp::Address& to, Duration timeout) {
    const int fd = ::socket(to.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return zvk_core::fail(last_error());
    // Owned from here on, so that each failing return below closes the descriptor.
    Stream s(fd);
    if (::connect(fd, to.raw(), to.raw_size()) != 0) {
        if (errno != EINPROGRESS) return zvk_core::fail(last_error());
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        pollfd p{fd, POLLOUT, 0};
        int n = 0;
        do n = ::poll(&p, 1, poll_ms(deadline));
        while (n < 0 && errno == EINTR && std::chrono::steady_clock::now() < deadline);
        if (n < 0) return zvk_core::fail(last_error());
        if (n == 0) return zvk_core::fail(error_of(ETIMEDOUT));
        // Writable says just that the attempt has ended; SO_ERROR tells how, for example with
        // ECONNREFUSED.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return zvk_core::fail(last_error());
        if (err != 0) return zvk_core::fail(error_of(err));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return zvk_core::fail(last_error());
    const timeval tv = timeval_of(timeout);
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0)
        return zvk_core::fail(last_error());
    return s;
}

Stream::Stream(Stream&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Stream& Stream::operator=(Stream&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Stream::~Stream() {
    if (fd_ >= 0) ::close(fd_);
}

udp::Result<void> Stream::write_all(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return zvk_core::fail(last_error());
        }
        // A send may take just part of the bytes; go on with the rest.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

udp::Result<std::size_t> Stream::read_some(std::span<std::uint8_t> buffer,
                                           std::chrono::steady_clock::time_point deadline) {
    pollfd p{fd_, POLLIN, 0};
    const int n = ::poll(&p, 1, poll_ms(deadline));
    if (n < 0) return zvk_core::fail(last_error());
    if (n == 0) return zvk_core::fail(error_of(ETIMEDOUT));
    const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (got < 0) return zvk_core::fail(last_error());
    return static_cast<std::size_t>(got);
}

}  // namespace zvk_net::tcp
