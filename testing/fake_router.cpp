/*
 * Runs two small servers over loopback sockets, each polling with a short timeout on its own
 * thread so that a stop flag is noticed soon. The HTTP one takes a connection at a time, reads one
 * request, records it, answers and closes. The SSDP one records each datagram and replies to its
 * sender once per location. The recorded texts are shared with the test's thread under a mutex,
 * and the destructors join the thread before any member goes away.
 */
#include "testing/fake_router.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include <fmt/format.h>

namespace zvk_testing {
namespace {

using namespace std::chrono_literals;

// A send may take only part of the text, so it repeats from where the last one stopped.
// MSG_NOSIGNAL turns a reader that has gone away into a false result instead of a SIGPIPE that
// would end the test program.
bool send_all(int fd, const std::string& s) {
    std::size_t at = 0;
    while (at < s.size()) {
        const ssize_t n = ::send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// The request's head and, by its Content-Length, its body; at most 1 MiB
// and two seconds.
std::string read_request(int fd) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + 2s;
    std::array<char, 4096> buffer;
    while (got.size() < (1 << 20) && std::chrono::steady_clock::now() < until) {
        const auto head_end = got.find("\r\n\r\n");
        if (head_end != std::string::npos) {
            std::size_t length = 0;
            const auto at = got.find("Content-Length: ");
            // The header must lie within the head, so the same words in a body do not count; 16 is
            // the length of the searched text. With the head ending at 40 and a length of 10, the
            // request is complete at 54 bytes.
            if (at != std::string::npos && at < head_end) length = std::strtoul(got.c_str() + at + 16, nullptr, 10);
            if (got.size() >= head_end + 4 + length) break;
        }
        pollfd p{fd, POLLIN, 0};
        // A quiet interval is no error: the loop goes round to check the deadline again. Whatever
        // has arrived by then is returned, even if incomplete.
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        got.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return got;
}

}  // namespace

std::string http_answer(int status, const std::string& body) {
    return fmt::format("HTTP/1.1 {} X\r\nContent-Type: text/xml\r\nContent-Length: {}\r\n\r\n{}", status, body.size(),
                       body);
}

FakeHttpServer::FakeHttpServer(Handler handler, Stream stream) : handler_(std::move(handler)), stream_(stream) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system pick a free port, which getsockname then reports, so servers in
    // parallel tests do not collide.
    const auto at = zvk_net::udp::Address::loopback_v4(0);
    if (listener_ < 0 || ::bind(listener_, at.raw(), at.raw_size()) != 0 || ::listen(listener_, 64) != 0) std::abort();
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &len);
    port_ = ntohs(bound.sin_port);
    // Started last, because the thread uses the listener at once.
    thread_ = std::thread([this] { serve(); });
}

FakeHttpServer::~FakeHttpServer() {
    stop_ = true;
    // Joined before the listener is closed, so that serve never polls a closed descriptor. A
    // half-sent request can delay this by up to read_request's two seconds.
    thread_.join();
    ::close(listener_);
}

std::string FakeHttpServer::url(const std::string& path) const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }

std::vector<std::string> FakeHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void FakeHttpServer::serve() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        answer(fd);
        ::close(fd);
    }
}

void FakeHttpServer::answer(int fd) {
    const std::string request = read_request(fd);
    {
        // Recorded before the answer goes out, so a client holding its answer can rely on finding
        // its request in the list. The lock is released before the handler runs, which may
        // therefore call requests() itself.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    if (stream_ == Stream::None) {
        send_all(fd, handler_(request));
        return;
    }
    // With no Content-Length, the body has no end but the closing of the connection.
    if (!send_all(fd, "HTTP/1.1 200 OK\r\n\r\n")) return;
    // Without end, until the reader goes away or the test ends.
    const std::string piece = stream_ == Stream::Fast ? std::string(16384, 'x') : std::string(1, 'x');
    while (!stop_ && send_all(fd, piece))
        if (stream_ == Stream::Trickle) std::this_thread::sleep_for(20ms);
}

FakeSsdp::FakeSsdp(std::vector<std::string> locations) : locations_(std::move(locations)) {
    socket_ = zvk_net::udp::Socket::bind(zvk_net::udp::Address::loopback_v4(0)).value();
    // The read timeout lets serve see the stop flag when no search arrives, so it is set before
    // the thread starts.
    address_ = socket_.local_address().value();
    (void)socket_.set_read_timeout(10ms);
    thread_ = std::thread([this] { serve(); });
}

FakeSsdp::~FakeSsdp() {
    stop_ = true;
    thread_.join();
}

std::vector<std::string> FakeSsdp::searches() const {
    std::lock_guard lock(mutex_);
    return searches_;
}

void FakeSsdp::serve() {
    std::array<std::uint8_t, 2048> buffer;
    while (!stop_) {
        auto got = socket_.receive_from(buffer);
        if (!got || !*got) continue;
        // Keeps the copy within the buffer should the reported size be larger than it.
        const auto n = std::min((*got)->size, buffer.size());
        {
            std::lock_guard lock(mutex_);
            searches_.emplace_back(reinterpret_cast<const char*>(buffer.data()), n);
        }
        // The datagram's content is not examined. An empty location list still records the search
        // but sends nothing back.
        for (const auto& location : locations_) {
            const std::string answer = fmt::format(
                "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: upnp:rootdevice\r\nLocation: {}\r\n\r\n",
                location);
            (void)socket_.send_to({reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size()}, (*got)->from);
        }
    }
}

}  // namespace zvk_testing
