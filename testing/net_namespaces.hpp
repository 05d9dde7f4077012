#pragma once
// A home network in miniature for the router tests, made of network
// namespaces that exist only while the value lives: a "lan" namespace
// (192.168.77.2) joined by a veth pair to a "gateway" one (192.168.77.1),
// whose internet side is a veth pair of its own (11.22.33.1) that leads
// nowhere. Nothing reaches the machine's own network. Needs root.

#include <functional>
#include <optional>
#include <string>

namespace zvk_testing {

class NetNamespaces {
public:
    // None, with the reason in `why`, where namespaces cannot be made.
    static std::optional<NetNamespaces> make(std::string& why);
    NetNamespaces(NetNamespaces&& other) noexcept;
    NetNamespaces& operator=(NetNamespaces&&) = delete;
    ~NetNamespaces();

    const std::string& lan() const { return lan_; }
    const std::string& gateway() const { return gateway_; }
    static constexpr const char* lan_ip = "192.168.77.2";
    static constexpr const char* gateway_ip = "192.168.77.1";
    static constexpr const char* external_ip = "11.22.33.1";

    // Runs `work` on a thread of its own inside the lan namespace, so that
    // the sockets it opens are there; false when the thread could not
    // enter it.
    bool in_lan(const std::function<void()>& work) const;
    // The start of a shell line that runs a program in a namespace.
    std::string exec_in(const std::string& name) const;

private:
    NetNamespaces() = default;
    std::string lan_, gateway_;
};

}  // namespace zvk_testing
