#pragma once
// Stand-ins for a home router on 127.0.0.1, each on its own thread and
// stopped when dropped: an HTTP server that answers each request with
// what its handler returns (or streams without end), and an SSDP
// responder that answers each search with a list of locations.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zvk_net/udp.hpp"

namespace zvk_testing {

class FakeHttpServer {
public:
    // The whole answer, head and body, for a request (head and body).
    using Handler = std::function<std::string(const std::string& request)>;
    enum class Stream { None, Fast, Trickle };

    explicit FakeHttpServer(Handler handler, Stream stream = Stream::None);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path) const;
    std::vector<std::string> requests() const;

private:
    void serve();
    void answer(int fd);
    int listener_ = -1;
    std::uint16_t port_ = 0;
    Handler handler_;
    Stream stream_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// "HTTP/1.1 {status} X" with a Content-Length and the body.
std::string http_answer(int status, const std::string& body);

class FakeSsdp {
public:
    explicit FakeSsdp(std::vector<std::string> locations);
    ~FakeSsdp();
    FakeSsdp(const FakeSsdp&) = delete;
    FakeSsdp& operator=(const FakeSsdp&) = delete;

    const zvk_net::udp::Address& address() const { return address_; }
    std::vector<std::string> searches() const;

private:
    void serve();
    zvk_net::udp::Socket socket_;
    zvk_net::udp::Address address_;
    std::vector<std::string> locations_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> searches_;
    std::thread thread_;
};

}  // namespace zvk_testing
