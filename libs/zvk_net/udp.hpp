#pragma once
// UDP sockets over POSIX, IPv4 and IPv6: just what online play needs.
// A socket is owned by one thread at a time.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "zvk_core/result.hpp"
#include "zvk_net/clock.hpp"

namespace zvk_net::udp {

// An IPv4 or IPv6 socket address.
class Address {
public:
    Address() = default;
    static Address v4(std::uint32_t host_order_ip, std::uint16_t port);
    static Address v6(const in6_addr& ip, std::uint16_t port, std::uint32_t flow = 0, std::uint32_t scope = 0);
    static Address loopback_v4(std::uint16_t port) { return v4(INADDR_LOOPBACK, port); }
    static Address loopback_v6(std::uint16_t port) { return v6(in6addr_loopback, port); }
    static Address any_v4(std::uint16_t port) { return v4(INADDR_ANY, port); }
    static Address any_v6(std::uint16_t port) { return v6(in6addr_any, port); }
    // What the system filled in; none for another family.
    static std::optional<Address> from(const sockaddr_storage& storage);

    int family() const { return storage_.ss_family; }
    bool ipv6() const { return family() == AF_INET6; }
    std::uint16_t port() const;
    void set_port(std::uint16_t port);
    const sockaddr* raw() const { return reinterpret_cast<const sockaddr*>(&storage_); }
    socklen_t raw_size() const;
    // "1.2.3.4:5" or "[::1]:5".
    std::string text() const;
    // The address alone: "1.2.3.4" or "::1".
    std::string ip_text() const;
    // Same family and address, whatever the ports.
    bool same_ip(const Address& other) const;
    // An IPv4 address as an IPv6 socket writes it (::ffff:a.b.c.d), same
    // port; any other address unchanged.
    Address ipv4_mapped() const;

    // Same family, address and port; for IPv6 also flow information and scope.
    bool operator==(const Address& other) const;

private:
    sockaddr_storage storage_{};
};

using Error = std::error_code;

template <class T>
using Result = zvk_core::Result<T, Error>;

struct Received {
    std::size_t size = 0;  // the datagram's own length, which may exceed the buffer
    Address from;
};

class Socket {
public:
    Socket() = default;
    static Result<Socket> bind(const Address& local);
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket();

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    Result<Address> local_address() const;
    Result<void> set_nonblocking(bool on);
    // None waits forever.
    Result<void> set_read_timeout(std::optional<Duration> timeout);
    Result<void> set_receive_buffer(std::size_t bytes);
    Result<std::size_t> send_to(std::span<const std::uint8_t> bytes, const Address& to) const;
    // One datagram into `buffer`, its full length and its sender; none when
    // nothing is pending (non-blocking) or the read time-out passed. The
    // full length says when the datagram did not fit.
    Result<std::optional<Received>> receive_from(std::span<std::uint8_t> buffer) const;

private:
    explicit Socket(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace zvk_net::udp
