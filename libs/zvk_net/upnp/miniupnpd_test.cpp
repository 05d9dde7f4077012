// Port mapping against a real UPnP router program, in network namespaces
// the test makes: the only test here that multicasts, and only inside them.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "testing/child_process.hpp"
#include "testing/net_namespaces.hpp"
#include "testing/run_command.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_net/local_address.hpp"
#include "zvk_net/lookup.hpp"
#include "zvk_net/upnp/router.hpp"

namespace zvk_net::upnp {
namespace {

using namespace std::chrono_literals;
using zvk_testing::NetNamespaces;

// Skipped with the reason where it cannot run, except in CI, which runs as
// root with the programs installed.
#define SKIP_OR_FAIL(why)                                   \
    do {                                                    \
        if (std::getenv("CI")) GTEST_FAIL() << (why);       \
        GTEST_SKIP() << (why);                              \
    } while (false)

// The three hooked chains jump to chains that start empty, ready for the router program's own
// rules. Forwarding drops by default, so a packet passes from one side to the other only if such a
// rule accepts it.
constexpr const char* ruleset = R"(table inet filter {
  chain forward { type filter hook forward priority 0; policy drop; jump miniupnpd; }
  chain miniupnpd { }
  chain prerouting { type nat hook prerouting priority -100; policy accept; jump prerouting_miniupnpd; }
  chain postrouting { type nat hook postrouting priority 100; policy accept; jump postrouting_miniupnpd; }
  chain prerouting_miniupnpd { }
  chain postrouting_miniupnpd { }
}
)";

constexpr const char* config = R"(ext_ifname=wan0
listening_ip=gl
http_port=0
enable_natpmp=no
enable_upnp=yes
secure_mode=yes
system_uptime=yes
uuid=3d3cec3a-8cf0-11e0-98ee-001a6bd2d07b
allow 1024-65535 192.168.77.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
)";

// Asks with a separate client program, so the check does not rest on the code under test. Error
// output is merged in, so a failed listing shows up in the test's messages.
std::string mappings(const NetNamespaces& net) {
    return zvk_testing::run_command(net.exec_in(net.lan()) + "timeout 10 upnpc -l 2>&1").output;
}

TEST(UpnpNamespace, ForwardsThroughARealRouterAndRemovesOnDrop) {
    // The sbin directory is looked at as well, since it may be missing from an ordinary user's
    // PATH.
    for (const char* program : {"miniupnpd", "upnpc", "nft"})
        if (!zvk_testing::have_program(program) && !std::filesystem::exists(std::string("/usr/sbin/") + program))
            SKIP_OR_FAIL(fmt::format("{} is not installed (scripts/install-deps)", program));
    std::string why;
    auto net = NetNamespaces::make(why);
    // A machine that may not make namespaces or load rules (a chroot, a
    // container without the rights) is no missing install: it only skips.
    if (!net) GTEST_SKIP() << why;

    zvk_testing::TempDir dir;
    const auto rules = dir.write("rules.nft", ruleset);
    const auto conf = dir.write("miniupnpd.conf", config);
    // The rules go in before the router program starts, so that its chains are there when it needs
    // them.
    const auto loaded = zvk_testing::run_command(net->exec_in(net->gateway()) + "nft -f " +
                                                 zvk_testing::shell_quoted(rules.string()) + " 2>&1");
    if (loaded.status != 0) GTEST_SKIP() << "nftables cannot be set up here: " << loaded.output;

    const auto log = dir.path() / "miniupnpd.log";
    auto router = zvk_testing::ChildProcess::start(
        {"ip", "netns", "exec", net->gateway(), "miniupnpd", "-f", conf.string(), "-d", "-P",
         (dir.path() / "miniupnpd.pid").string()},
        log.string());
    // Waits up to 5 seconds for the log line that says the router listens. Running out of time is
    // no failure by itself; the check below catches a program that has exited.
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (zvk_testing::text_of(log).find("HTTP listening on port") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(router.running()) << zvk_testing::text_of(log);

    const auto lan = parse_ip(NetNamespaces::lan_ip).value();
    // Optional, so that the lambda can fill it inside the namespace and reset can drop the mapping
    // at a chosen moment.
    std::optional<Result<Forwarded>> mapped;
    std::optional<udp::Address> found_lan, found_v6;
    ASSERT_TRUE(net->in_lan([&] {
        found_lan = lan_ipv4();
        found_v6 = global_ipv6();
        mapped.emplace(forward(lan, 40000, 2s));
    }));
    // The route towards a public address names the lan side.
    ASSERT_TRUE(found_lan);
    EXPECT_EQ(found_lan->ip_text(), NetNamespaces::lan_ip);
    EXPECT_EQ(found_v6, std::nullopt);

    // The first star opens the optional; the Result inside is what is tested.
    ASSERT_TRUE(*mapped) << mapped->error() << "\n" << zvk_testing::text_of(log);
    ASSERT_TRUE((*mapped)->external());
    EXPECT_EQ((*mapped)->external()->ip_text(), NetNamespaces::external_ip);
    EXPECT_EQ((*mapped)->port(), 40000);
    const std::string listed = mappings(*net);
    EXPECT_NE(listed.find("UDP 40000->192.168.77.2:40000 'ZVK Remastered'"), std::string::npos) << listed;

    // Dropping sends the delete request, so it too must run in the lan namespace, where the
    // router's address can be reached.
    ASSERT_TRUE(net->in_lan([&] { mapped.reset(); }));
    const std::string after = mappings(*net);
    EXPECT_EQ(after.find("ZVK Remastered"), std::string::npos) << after;
    // Shows that the listing itself worked; without this, a client that failed to reach the router
    // would also show no mapping.
    EXPECT_NE(after.find("ExternalIPAddress = 11.22.33.1"), std::string::npos) << after;

    // With the router gone the same call must end in the search's own error, not in one from HTTP
    // or SOAP.
    router.stop();
    std::optional<Result<Forwarded>> none;
    ASSERT_TRUE(net->in_lan([&] { none.emplace(forward(lan, 40000, 1s)); }));
    ASSERT_FALSE(*none);
    EXPECT_EQ(none->error(), "no router answered (UPnP is off, or the network has none)");
}

}  // namespace
}  // namespace zvk_net::upnp
