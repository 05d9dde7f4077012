/*
 * Checks addresses and sockets against the real system over loopback. Sockets bind to port 0 and
 * ask which port they got, which keeps the tests clear of ports in use. The send and receive test
 * takes one pair of sockets through an empty queue, an oversized datagram and a timed-out read,
 * each step relying on the state the last one left.
 */
#include "zvk_net/udp.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "zvk_net/session/receive.hpp"
#include "zvk_net/wire.hpp"

namespace zvk_net::udp {
namespace {

using namespace std::chrono_literals;

TEST(Udp, AddressesCompareByFamilyAddressPortFlowAndScope) {
    EXPECT_EQ(Address::loopback_v4(5), Address::loopback_v4(5));
    EXPECT_FALSE(Address::loopback_v4(5) == Address::loopback_v4(6));
    EXPECT_FALSE(Address::loopback_v4(5) == Address::v4(0x7f000002, 5));
    EXPECT_FALSE(Address::loopback_v4(5) == Address::loopback_v6(5));
    EXPECT_EQ(Address::loopback_v6(5), Address::v6(in6addr_loopback, 5, 0, 0));
    EXPECT_FALSE(Address::loopback_v6(5) == Address::v6(in6addr_loopback, 5, 1, 0));
    EXPECT_FALSE(Address::loopback_v6(5) == Address::v6(in6addr_loopback, 5, 0, 1));
    EXPECT_EQ(Address::loopback_v4(4000).text(), "127.0.0.1:4000");
    EXPECT_EQ(Address::loopback_v6(4000).text(), "[::1]:4000");
}

TEST(Udp, SendAndReceiveOnBothFamilies) {
    for (bool v6 : {false, true}) {
        auto a = Socket::bind(v6 ? Address::loopback_v6(0) : Address::loopback_v4(0));
        // IPv4 comes first in the loop, so its checks have run by the time a machine without IPv6
        // skips the rest.
        if (v6 && !a) GTEST_SKIP() << "no ::1 here";
        ASSERT_TRUE(a);
        auto b = Socket::bind(v6 ? Address::loopback_v6(0) : Address::loopback_v4(0));
        ASSERT_TRUE(b);
        const Address at_b = b->local_address().value();
        EXPECT_NE(at_b.port(), 0);
        EXPECT_EQ(at_b.ipv6(), v6);

        // Without this, a receive on the empty queue would wait for ever.
        ASSERT_TRUE(b->set_nonblocking(true));
        std::vector<std::uint8_t> buffer(wire::receive_size);
        EXPECT_EQ(session::receive(*b, buffer).value(), std::nullopt) << "nothing pending";

        // A datagram longer than the buffer says so by its length.
        const std::vector<std::uint8_t> big(3000, 1);
        ASSERT_EQ(a->send_to(big, at_b).value(), 3000u);
        const auto got = session::receive(*b, buffer).value();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->size, 3000u);
        EXPECT_EQ(got->from, a->local_address().value());

        // Blocking with a read time-out: the read gives up.
        ASSERT_TRUE(b->set_nonblocking(false));
        // The one datagram is already taken, so the time-out is what ends the next read.
        ASSERT_TRUE(b->set_read_timeout(5ms));
        EXPECT_EQ(session::receive(*b, buffer).value(), std::nullopt);
    }
}

TEST(Udp, BindingATakenPortFails) {
    auto a = Socket::bind(Address::loopback_v4(0));
    ASSERT_TRUE(a);
    // The first socket still holds the port, so the system must refuse this one.
    auto b = Socket::bind(a->local_address().value());
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error(), std::error_code(EADDRINUSE, std::system_category()));
}

}  // namespace
}  // namespace zvk_net::udp
