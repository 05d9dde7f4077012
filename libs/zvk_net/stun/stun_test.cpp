/*
 * Checks the STUN client in three ways: on responses built in memory, against small responders on
 * loopback, and against real turnserver processes. The parsing tests start from a good response
 * and spoil one thing at a time, so a rejection has a single cause. The network tests compare the
 * reported address with the socket's own, which works because nothing rewrites addresses on
 * loopback. The last part needs an installed program and starts it on free ports, with retries.
 */
#include "zvk_net/stun/stun.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "testing/child_process.hpp"
#include "testing/run_command.hpp"
#include "testing/scoped_env.hpp"
#include "testing/stun_responder.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_net/settings.hpp"

namespace zvk_net::stun {
namespace {

using namespace std::chrono_literals;
using zvk_testing::stun_ipv4_value;
using zvk_testing::stun_response;
using zvk_testing::StunResponder;

udp::Socket loopback_socket() { return udp::Socket::bind(udp::Address::loopback_v4(0)).value(); }

// stun_response is given the request as a vector; it takes the transaction ID from there, so a
// request with another ID yields a foreign response.
std::vector<std::uint8_t> request_for(const TransactionId& id) {
    const auto r = binding_request(id);
    return {r.begin(), r.end()};
}

TEST(Stun, RequestIsTwentyBytesWithCookieAndFreshIds) {
    const TransactionId a = make_transaction_id();
    const TransactionId b = make_transaction_id();
    EXPECT_NE(a, b);
    const auto r = binding_request(a);
    EXPECT_EQ((std::vector<std::uint8_t>(r.begin(), r.begin() + 8)),
              (std::vector<std::uint8_t>{0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42}));
    EXPECT_TRUE(std::equal(a.begin(), a.end(), r.begin() + 8));
}

TEST(Stun, ParseResponseRules) {
    const TransactionId id = make_transaction_id();
    const auto req = request_for(id);
    const auto plain = stun_ipv4_value(0x01020304, 1111, false);
    const auto xored = stun_ipv4_value(0x05060708, 2222, true);
    const auto one = udp::Address::v4(0x01020304, 1111);
    const auto two = udp::Address::v4(0x05060708, 2222);

    // The XOR form wins in either order, so the choice does not hang on which attribute comes
    // first.
    EXPECT_EQ(parse_response(stun_response(req, {{0x0001, plain}, {0x0020, xored}}), id), two);
    EXPECT_EQ(parse_response(stun_response(req, {{0x0020, xored}, {0x0001, plain}}), id), two);
    // The unknown attribute has three bytes and one of padding. The next one is found only if the
    // step is rounded up, from 3 to 4.
    EXPECT_EQ(parse_response(stun_response(req, {{0x8022, {'x', 'y', 'z'}}, {0x0001, plain}}), id), one);
    // Another transaction, an error response, and a short or foreign header.
    EXPECT_EQ(parse_response(stun_response(request_for(make_transaction_id()), {{0x0020, xored}}), id), std::nullopt);
    EXPECT_EQ(parse_response(stun_response(req, {{0x0020, xored}}, 0x0111), id), std::nullopt);
    auto whole = stun_response(req, {{0x0020, xored}});
    // One byte less than the 20-byte header.
    EXPECT_EQ(parse_response(std::span(whole).first(19), id), std::nullopt);
    auto no_cookie = whole;
    no_cookie[4] = 0;
    EXPECT_EQ(parse_response(no_cookie, id), std::nullopt);
    // An attribute running past the message: nothing from it, not even
    // the good one before it.
    auto past = stun_response(req, {{0x0001, plain}, {0x0020, xored}});
    // Header 20, first attribute 4 + 8 = 12, and 3 more to the low byte of the second's length. It
    // claims 40 bytes where 8 are left.
    past[20 + 12 + 3] = 40;  // the second attribute's length
    EXPECT_EQ(parse_response(past, id), std::nullopt);
    // A message length past the datagram.
    auto longer = whole;
    // The length goes from 12 to 16 while only 12 bytes follow the header.
    longer[3] += 4;
    EXPECT_EQ(parse_response(longer, id), std::nullopt);
}

TEST(Stun, AddressValues) {
    // 0x0457 is port 1111; the address follows from byte 4. The next two cases are one address
    // byte short and of a family that is neither 1 nor 2.
    EXPECT_EQ(address(std::vector<std::uint8_t>{0, 1, 0x04, 0x57, 10, 0, 0, 1}, std::nullopt),
              udp::Address::v4(0x0a000001, 1111));
    EXPECT_EQ(address(std::vector<std::uint8_t>{0, 1, 0x04, 0x57, 10, 0, 0}, std::nullopt), std::nullopt);
    EXPECT_EQ(address(std::vector<std::uint8_t>{0, 3, 0x04, 0x57, 10, 0, 0, 1}, std::nullopt), std::nullopt);
    std::vector<std::uint8_t> v6 = {0, 2, 0x12, 0x34};
    for (int i = 0; i < 16; ++i) v6.push_back(i == 15 ? 1 : 0);
    EXPECT_EQ(address(v6, std::nullopt), udp::Address::loopback_v6(0x1234));
    std::array<std::uint8_t, 16> key{};
    key[0] = 0x21;
    key[15] = 1;
    // Masks the value by hand, with the address starting at byte 4. Key bytes left at 0 change
    // nothing. The port is masked with the fixed 0x2112 and not with the key, so v6[3] changes
    // although key[1] is 0.
    v6[4] ^= 0x21;
    v6[15 + 4] ^= 1;
    v6[2] ^= 0x21;
    v6[3] ^= 0x12;
    EXPECT_EQ(address(v6, key), udp::Address::loopback_v6(0x1234));
    // With 15 address bytes left the value is too short for family 2.
    v6.pop_back();
    EXPECT_EQ(address(v6, key), std::nullopt);
}

TEST(Stun, PublicAddressAsksUntilTwoAnswerAndComparesPorts) {
    udp::Socket socket = loopback_socket();
    const auto mine = socket.local_address().value();
    StunResponder silent(0, true), first, second, third;
    // The entry without a port gives no target and is passed over, and the silent server uses up
    // its 400 ms. The next two answer, which ends the search.
    auto a = public_address(socket, {"no-port-here", silent.text(), first.text(), second.text(), third.text()}, 400ms);
    EXPECT_EQ(a.address, mine);
    EXPECT_FALSE(a.symmetric);
    // The silent one was asked again every 300 ms; the third never.
    EXPECT_EQ(silent.requests(), 2);
    EXPECT_EQ(third.requests(), 0);

    // Reports another port than `first` does, which makes the result symmetric; the address is
    // still the first server's answer.
    StunResponder shifted(7);
    auto b = public_address(socket, {first.text(), shifted.text()}, 400ms);
    EXPECT_EQ(b.address, mine);
    EXPECT_TRUE(b.symmetric);

    // The time-out is per server, so a lone silent one ends this after about 100 ms with no
    // address.
    auto c = public_address(socket, {silent.text()}, 100ms);
    EXPECT_EQ(c.address, std::nullopt);
    EXPECT_FALSE(c.symmetric);
}

TEST(Stun, AnswersFromAnotherSourceOrTransactionAreIgnored) {
    udp::Socket socket = loopback_socket();
    const auto mine = socket.local_address().value();
    // A stranger that sees the request (here: the server socket itself is
    // silent, and a second socket answers from another port).
    udp::Socket server = loopback_socket();
    // Both sockets are bound before the request goes out, so the only differences between the two
    // replies are sender and ID.
    udp::Socket stranger = loopback_socket();
    std::thread answer([&] {
        std::vector<std::uint8_t> buffer(576);
        (void)server.set_read_timeout(1s);
        auto got = server.receive_from(buffer);
        if (!got || !*got) return;
        const auto req = std::span<const std::uint8_t>(buffer).first(20);
        const auto value = stun_ipv4_value(0x7f000001, 9, true);
        (void)stranger.send_to(stun_response(req, {{0x0020, value}}), mine);
        (void)server.send_to(stun_response(request_for(make_transaction_id()), {{0x0020, value}}), mine);
    });
    auto a = public_address(socket, {server.local_address().value().text()}, 300ms);
    // The thread uses both sockets by reference, so it must end before they go out of scope.
    answer.join();
    EXPECT_EQ(a.address, std::nullopt);
}

TEST(Stun, ServersFromTheEnvironment) {
    zvk_testing::ScopedEnv env;
    // The blank entry between the commas is trimmed to nothing and left out.
    env.set("ZVK_STUN_SERVERS", " a:1, ,b:2 ");
    EXPECT_EQ(NetSettings::standard().stun_servers, (std::vector<std::string>{"a:1", "b:2"}));
    // Set but empty means no servers at all, while unset brings back the three defaults.
    env.set("ZVK_STUN_SERVERS", "");
    EXPECT_TRUE(NetSettings::standard().stun_servers.empty());
    env.set("ZVK_STUN_SERVERS", std::nullopt);
    EXPECT_EQ(NetSettings::standard().stun_servers.size(), 3u);
}

// Skipped where the program is missing, except in CI, which installs it.
#define REQUIRE_PROGRAM(name)                                                    \
    if (!zvk_testing::have_program(name)) {                                      \
        if (std::getenv("CI")) GTEST_FAIL() << name << " is not installed";      \
        GTEST_SKIP() << name << " is not installed (scripts/install-deps)";      \
    }

// The port is free again on return and another program may take it first, so start_turnserver
// draws a new one for each try.
std::uint16_t free_udp_port() { return loopback_socket().local_address().value().port(); }

// One STUN-only server on 127.0.0.1; none when it did not answer within
// five seconds.
std::optional<std::pair<zvk_testing::ChildProcess, std::string>> start_turnserver(
    const std::filesystem::path& dir, int n) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::uint16_t port = free_udp_port();
        // Names do not clash between servers: n = 1 uses 10 to 12 and n = 2 uses 20 to 22.
        const auto d = dir / std::to_string(n * 10 + attempt);
        std::filesystem::create_directories(d);
        auto child = zvk_testing::ChildProcess::start(
            {"turnserver", "-n", "--stun-only", "--listening-ip", "127.0.0.1", "--listening-port",
             std::to_string(port), "--alt-listening-port", std::to_string(port), "--no-cli", "--no-tls",
             "--no-dtls", "--userdb", (d / "turndb").string(), "--pidfile", (d / "pid").string(), "--log-file",
             (d / "log").string(), "--simple-log"},
            (d / "output").string());
        const std::string text = fmt::format("127.0.0.1:{}", port);
        udp::Socket probe = loopback_socket();
        const auto until = std::chrono::steady_clock::now() + 5s;
        // Asks again in steps of 100 ms until the server is up, and gives up early when the
        // process has ended. The child is moved into the result, so the caller holds it together
        // with its address.
        while (child.running() && std::chrono::steady_clock::now() < until)
            if (public_address(probe, {text}, 100ms).address) return std::pair{std::move(child), text};
    }
    return std::nullopt;
}

TEST(Stun, TwoRealServersSeeTheSocketsOwnAddress) {
    // This has to stand in the test body itself, because skipping and failing both return from the
    // function they are in.
    REQUIRE_PROGRAM("turnserver");
    zvk_testing::TempDir dir;
    auto one = start_turnserver(dir.path(), 1);
    auto two = start_turnserver(dir.path(), 2);
    // Both must answer, since a single answer could not show that the ports agree.
    ASSERT_TRUE(one && two) << "turnserver did not answer on 127.0.0.1";
    udp::Socket socket = loopback_socket();
    auto a = public_address(socket, {one->second, two->second}, 1s);
    // Nothing translates addresses on loopback, so both servers see the socket as it is bound.
    EXPECT_EQ(a.address, socket.local_address().value());
    EXPECT_FALSE(a.symmetric);
}

}  // namespace
}  // namespace zvk_net::stun
