/*
 * Keeps IPv4 and IPv6 addresses in one sockaddr_storage and sends and receives datagrams with
 * them. The family field decides how the storage is read; an empty address has AF_UNSPEC, port 0
 * and raw size 0. Socket::bind makes an owned descriptor, the set_ calls then choose how
 * receive_from waits, and local_address tells which port the system picked. Failed system calls
 * come back as errno values, but a wait that ends without a datagram is an empty result, not an
 * error.
 */
#include "zvk_net/udp.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

namespace zvk_net::udp {
namespace {

Error last_error() { return {errno, std::system_category()}; }

// A signal may interrupt a call; a few retries are enough for any signal
// storm a game process sees.
constexpr int interrupt_retries = 16;

}  // namespace

// Takes address and port in host order and stores them in network order, so 0x7f000001 becomes
// 127.0.0.1.
Address Address::v4(std::uint32_t host_order_ip, std::uint16_t port) {
    Address a;
    auto* in = reinterpret_cast<sockaddr_in*>(&a.storage_);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    in->sin_addr.s_addr = htonl(host_order_ip);
    return a;
}

Address Address::v6(const in6_addr& ip, std::uint16_t port, std::uint32_t flow, std::uint32_t scope) {
    Address a;
    auto* in = reinterpret_cast<sockaddr_in6*>(&a.storage_);
    in->sin6_family = AF_INET6;
    in->sin6_port = htons(port);
    in->sin6_addr = ip;
    // Flow is stored in network order too, while the scope, an interface index, stays in host
    // order.
    in->sin6_flowinfo = htonl(flow);
    in->sin6_scope_id = scope;
    return a;
}

// Lets in just the two families that the casts in the other methods can read.
std::optional<Address> Address::from(const sockaddr_storage& storage) {
    if (storage.ss_family != AF_INET && storage.ss_family != AF_INET6) return std::nullopt;
    Address a;
    a.storage_ = storage;
    return a;
}

std::uint16_t Address::port() const {
    if (family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&storage_)->sin_port);
    if (family() == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_port);
    return 0;
}

void Address::set_port(std::uint16_t port) {
    if (family() == AF_INET) reinterpret_cast<sockaddr_in*>(&storage_)->sin_port = htons(port);
    if (family() == AF_INET6) reinterpret_cast<sockaddr_in6*>(&storage_)->sin6_port = htons(port);
}

socklen_t Address::raw_size() const {
    if (family() == AF_INET) return sizeof(sockaddr_in);
    if (family() == AF_INET6) return sizeof(sockaddr_in6);
    return 0;
}

// Another family leaves the zeroed buffer as it is, which gives an empty string.
std::string Address::ip_text() const {
    char buf[INET6_ADDRSTRLEN] = {};
    if (family() == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&storage_)->sin_addr, buf, sizeof buf);
    if (family() == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_addr, buf, sizeof buf);
    return buf;
}

std::string Address::text() const {
    if (family() == AF_INET) return fmt::format("{}:{}", ip_text(), port());
    if (family() == AF_INET6) return fmt::format("[{}]:{}", ip_text(), port());
    return "(no address)";
}

// Compares copies with both ports set to 0, so operator== decides: for IPv6, flow information and
// scope still count.
bool Address::same_ip(const Address& other) const {
    Address a = *this, b = other;
    a.set_port(0);
    b.set_port(0);
    return a == b;
}

Address Address::ipv4_mapped() const {
    if (family() != AF_INET) return *this;
    in6_addr ip{};
    ip.s6_addr[10] = 0xff;
    ip.s6_addr[11] = 0xff;
    std::memcpy(&ip.s6_addr[12], &reinterpret_cast<const sockaddr_in*>(&storage_)->sin_addr, 4);
    return v6(ip, port());
}

// Compares field by field, not the whole storage, whose unused bytes may differ between equal
// addresses. Two empty addresses are equal.
bool Address::operator==(const Address& other) const {
    if (family() != other.family()) return false;
    if (family() == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&storage_);
        const auto* b = reinterpret_cast<const sockaddr_in*>(&other.storage_);
        return a->sin_port == b->sin_port && a->sin_addr.s_addr == b->sin_addr.s_addr;
    }
    if (family() == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&storage_);
        const auto* b = reinterpret_cast<const sockaddr_in6*>(&other.storage_);
        return a->sin6_port == b->sin6_port && a->sin6_flowinfo == b->sin6_flowinfo &&
               a->sin6_scope_id == b->sin6_scope_id &&
               std::memcmp(&a->sin6_addr, &b->sin6_addr, sizeof a->sin6_addr) == 0;
    }
    return family() == AF_UNSPEC;
}

Result<Socket> Socket::bind(const Address& local) {
    const int fd = ::socket(local.family(), SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return zvk_core::fail(last_error());
    Socket s(fd);
    if (::bind(fd, local.raw(), local.raw_size()) != 0) return zvk_core::fail(last_error());
    return s;
}

Socket::Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Socket::~Socket() {
    if (fd_ >= 0) ::close(fd_);
}

Result<Address> Socket::local_address() const {
    sockaddr_storage storage{};
    socklen_t len = sizeof storage;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &len) != 0) return zvk_core::fail(last_error());
    auto a = Address::from(storage);
    if (!a) return zvk_core::fail(Error(EAFNOSUPPORT, std::system_category()));
    return *a;
}

Result<void> Socket::set_nonblocking(bool on) {
    // Reads the flags first, so that the other ones stay as they are.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0) return zvk_core::fail(last_error());
    const int wanted = on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    if (::fcntl(fd_, F_SETFL, wanted) != 0) return zvk_core::fail(last_error());
    return {};
}

Result<void> Socket::set_read_timeout(std::optional<Duration> timeout) {
    // Stays zero when no time-out is given, which also lifts an earlier one. 5 ms gives tv_sec 0
    // and tv_usec 5,000.
    timeval tv{};
    if (timeout) {
        // A zero time-out would mean "wait forever" to the system.
        const auto us = std::max<Duration::rep>(timeout->count() / 1000, 1);
        tv.tv_sec = static_cast<time_t>(us / 1'000'000);
        tv.tv_usec = static_cast<suseconds_t>(us % 1'000'000);
    }
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return zvk_core::fail(last_error());
    return {};
}

Result<void> Socket::set_receive_buffer(std::size_t bytes) {
    // The option takes an int; without the limit, 4 GiB would turn into 0.
    const int n = static_cast<int>(std::min<std::size_t>(bytes, 1 << 30));
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &n, sizeof n) != 0) return zvk_core::fail(last_error());
    return {};
}

Result<std::size_t> Socket::send_to(std::span<const std::uint8_t> bytes, const Address& to) const {
    // Up to 17 calls in all, the first and 16 retries; after that EINTR itself is the error.
    for (int attempt = 0;; ++attempt) {
        const ssize_t n = ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL, to.raw(), to.raw_size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR || attempt == interrupt_retries) return zvk_core::fail(last_error());
    }
}

Result<std::optional<Received>> Socket::receive_from(std::span<std::uint8_t> buffer) const {
    for (int attempt = 0;; ++attempt) {
        sockaddr_storage storage{};
        // Set again on each try, since recvfrom reads it as the room for the sender's address and
        // writes the real size over it.
        socklen_t len = sizeof storage;
        // MSG_TRUNC: the datagram's own length, so that a cut one is seen.
        const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC,
                                     reinterpret_cast<sockaddr*>(&storage), &len);
        if (n >= 0) {
            auto from = Address::from(storage);
            // A 3,000-byte datagram in a 2,048-byte buffer gives size 3,000 with 2,048 bytes
            // written, so callers must limit the size before they read the buffer. An empty
            // datagram is a result of size 0, unlike none.
            return Received{static_cast<std::size_t>(n), from.value_or(Address{})};
        }
        // Both a non-blocking socket with nothing queued and a passed read time-out end here.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<Received>{};
        if (errno != EINTR || attempt == interrupt_retries) return zvk_core::fail(last_error());
    }
}

}  // namespace zvk_net::udp
