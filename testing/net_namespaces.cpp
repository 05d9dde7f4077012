/*
 * Joins two network namespaces with a veth pair through one shell script of ip commands, and
 * deletes them when the owning value dies. make tests for root, the ip program and a trial mount
 * before it creates anything lasting. After that the two stored names stand for ownership: a
 * non-empty name is one the destructor will delete. in_lan and exec_in are the ways to run work
 * inside a namespace.
 */
#include "testing/net_namespaces.hpp"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <thread>
#include <utility>

#include <fmt/format.h>

#include "testing/run_command.hpp"

namespace zvk_testing {

std::optional<NetNamespaces> NetNamespaces::make(std::string& why) {
    if (::geteuid() != 0) {
        why = "network namespaces need root";
        return std::nullopt;
    }
    if (!have_program("ip")) {
        why = "no ip program (iproute2)";
        return std::nullopt;
    }
    // `ip netns add` mounts /run/netns before it finds that it may not make
    // / a slave mount (a chroot), and leaves that mount behind: try the
    // same in a mount namespace of its own first, where nothing outlives it.
    const auto probe = run_command("unshare --mount sh -c 'mount --make-rslave /' 2>&1");
    if (probe.status != 0) {
        why = "network namespaces cannot be made here: " + probe.output;
        return std::nullopt;
    }
    // The names are set before the script runs, so returning early after a half-done script still
    // deletes whatever exists. The process id keeps test programs running side by side apart.
    NetNamespaces n;
    const int pid = static_cast<int>(::getpid());
    n.lan_ = fmt::format("zvk-lan-{}", pid);
    n.gateway_ = fmt::format("zvk-gw-{}", pid);
    const std::string& g = n.gateway_;
    const std::string& l = n.lan_;
    // With set -e the first failing command ends the script with its status; without it only the
    // last command's status would count. wan1 is set up too because a veth end has no carrier
    // while its peer is down.
    const std::string script = fmt::format(
        "set -e; ip netns add {g}; ip netns add {l}; "
        "ip -n {g} link set lo up; ip -n {l} link set lo up; "
        "ip -n {g} link add gl type veth peer name ll netns {l}; "
        "ip -n {g} link add wan0 type veth peer name wan1; "
        "ip -n {g} addr add {gw}/24 dev gl; ip -n {g} link set gl up; "
        "ip -n {g} addr add {ext}/24 dev wan0; ip -n {g} link set wan0 up; ip -n {g} link set wan1 up; "
        "ip -n {l} addr add {lan}/24 dev ll; ip -n {l} link set ll up; "
        "ip -n {l} route add default via {gw}",
        fmt::arg("g", g), fmt::arg("l", l), fmt::arg("gw", gateway_ip), fmt::arg("ext", external_ip),
        fmt::arg("lan", lan_ip));
    const auto made = run_command(script + " 2>&1");
    if (made.status != 0) {
        why = "network namespaces cannot be made here: " + made.output;
        return std::nullopt;  // the destructor removes what was made
    }
    return std::optional<NetNamespaces>(std::move(n));
}

// exchange empties the source's names. Otherwise the moved-from local in make would delete the
// namespaces as it returns.
NetNamespaces::NetNamespaces(NetNamespaces&& other) noexcept
    : lan_(std::exchange(other.lan_, {})), gateway_(std::exchange(other.gateway_, {})) {}

NetNamespaces::~NetNamespaces() {
    for (const auto* name : {&lan_, &gateway_})
        if (!name->empty()) (void)run_command("ip netns del " + shell_quoted(*name) + " 2>/dev/null");
}

// The join makes the plain bool readable here without a lock, and keeps work alive by reference
// throughout. An exception leaving work would end the process, as it runs on another thread.
bool NetNamespaces::in_lan(const std::function<void()>& work) const {
    bool entered = false;
    std::thread t([&] {
        const int fd = ::open(("/run/netns/" + lan_).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        // setns moves only this thread.
        entered = ::setns(fd, CLONE_NEWNET) == 0;
        ::close(fd);
        if (entered) work();
    });
    t.join();
    return entered;
}

std::string NetNamespaces::exec_in(const std::string& name) const { return "ip netns exec " + shell_quoted(name) + " "; }

}  // namespace zvk_testing
