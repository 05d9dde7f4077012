#pragma once
// The HTTP front of the store: GNU libmicrohttpd's own thread pool over
// epoll, bodies gathered up to the store's bounds, every request handed to
// `Store::handle` on the pool thread that read it. Stops when dropped.

#include <cstdint>
#include <memory>
#include <string>

#include "zvk_core/result.hpp"
#include "zvk_store/store.hpp"

struct MHD_Daemon;

namespace zvk_store::http {

class Server {
public:
    // `host` is a dotted IPv4 address; port 0 lets the system choose.
    static zvk_core::Result<std::unique_ptr<Server>, std::string> start(Store& store, const std::string& host,
                                                                         std::uint16_t port);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t port() const { return port_; }

private:
    explicit Server(Store& store) : store_(store) {}
    Store& store_;
    MHD_Daemon* daemon_ = nullptr;
    std::uint16_t port_ = 0;

    friend struct ServerAccess;
};

}  // namespace zvk_store::http
