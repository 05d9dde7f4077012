#pragma once
// A TCP client connection over POSIX with a bounded connect, for the
// router's HTTP. Reads wait at most until a deadline, so no peer can hold
// the caller past it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "zvk_core/result.hpp"
#include "zvk_net/clock.hpp"
#include "zvk_net/udp.hpp"

namespace zvk_net::tcp {

class Stream {
public:
    // Connects within `timeout` and sets the read and write time-outs to it.
    static udp::Result<Stream> connect(const udp::Address& to, Duration timeout);
    Stream(Stream&& other) noexcept;
    Stream& operator=(Stream&& other) noexcept;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream();

    udp::Result<void> write_all(std::span<const std::uint8_t> bytes);
    // Some bytes, 0 when the peer closed, or an error (a time-out, or the
    // deadline passing first).
    udp::Result<std::size_t> read_some(std::span<std::uint8_t> buffer, std::chrono::steady_clock::time_point deadline);

private:
    explicit Stream(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace zvk_net::tcp
