/*
 * Checks the UPnP code piece by piece and then as a whole, against fake HTTP and search servers on
 * the loopback interface. The early tests feed texts straight to the URL, description and HTTP
 * parsers. The later ones run Router and forward against Fake, which serves a description on GET
 * and passes SOAP actions to a handler the test supplies. The servers record their requests, so
 * tests can check the order and exact text of what was sent as well as the results.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "testing/fake_router.hpp"
#include "zvk_core/text.hpp"
#include "zvk_net/upnp/description.hpp"
#include "zvk_net/upnp/discover.hpp"
#include "zvk_net/upnp/http.hpp"
#include "zvk_net/upnp/router.hpp"
#include "zvk_net/upnp/soap.hpp"

namespace zvk_net::upnp {
namespace {

using namespace std::chrono_literals;
using zvk_testing::FakeHttpServer;
using zvk_testing::FakeSsdp;
using zvk_testing::http_answer;

const udp::Address lan = udp::Address::loopback_v4(0);

std::optional<HttpAnswer> parse(std::string_view text) { return parse_http(zvk_core::as_bytes(text)); }

// Services appear in the order given, which lets tests set preference against position. `extra`
// lands inside the device, ahead of the service list.
std::string description(const std::vector<std::pair<std::string, std::string>>& services,
                        const std::string& extra = "") {
    std::string s = "<?xml version=\"1.0\"?><root><device><deviceType>" + std::string(gateway_device) +
                    "</deviceType>" + extra + "<serviceList>";
    for (const auto& [type, control] : services)
        s += "<service>\n  <serviceType>" + type + "</serviceType>\n  <controlURL>" + control +
             "</controlURL>\n</service>";
    return s + "</serviceList></device></root>";
}

// Puts the code and text in the errorCode and errorDescription elements that soap reads from a
// refused request.
std::string soap_fault(int code, const std::string& text) {
    return http_answer(500, fmt::format("<s:Envelope><s:Body><s:Fault><detail><UPnPError><errorCode>{}</errorCode>"
                                        "<errorDescription>{}</errorDescription></UPnPError></detail></s:Fault>"
                                        "</s:Body></s:Envelope>",
                                        code, text));
}

// A request without the SOAPAction header counts as "GET". Otherwise the name lies between '#' and
// the closing quote: "urn:x#AddPortMapping" gives AddPortMapping. Searching for the quote from the
// '#' on passes over the opening one.
std::string action_of(const std::string& request) {
    const auto at = request.find("SOAPAction: \"");
    if (at == std::string::npos) return "GET";
    const auto hash = request.find('#', at);
    return request.substr(hash + 1, request.find('"', hash) - hash - 1);
}

// Fixes what a URL may look like: lower-case "http" only, outer spaces ignored, port 80 and path
// "/" when left out, and a port that fits 16 bits.
TEST(Url, ParseAndJoin) {
    struct Case {
        const char* text;
        std::optional<Url> expected;
    };
    for (const Case& c : {
             // The brackets keep the colons of an IPv6 address apart from the one before the port,
             // and are not kept in the host.
             Case{"http://[::1]:5000/x", Url{"::1", "/x", 5000}},
             Case{"  http://192.168.1.1/desc.xml ", Url{"192.168.1.1", "/desc.xml", 80}},
             Case{"http://h", Url{"h", "/", 80}},
             Case{"http://h:+81/a/b", Url{"h", "/a/b", 81}},
             Case{"http://[fe80::1]/", Url{"fe80::1", "/", 80}},
             Case{"http://h:", std::nullopt},
             Case{"http://h:70000/", std::nullopt},
             Case{"https://h/", std::nullopt},
             Case{"HTTP://h/", std::nullopt},
         }) {
        EXPECT_EQ(Url::parse(c.text), c.expected) << c.text;
    }
    // A bare path takes host and port from the base and gains a leading slash if it has none. A
    // full URL replaces the base entirely, and one with a bad port gives nothing instead of being
    // taken for a path.
    const Url base{"10.0.0.1", "/root.xml", 5000};
    EXPECT_EQ(Url::join(base, "ctl/IPConn"), (Url{"10.0.0.1", "/ctl/IPConn", 5000}));
    EXPECT_EQ(Url::join(base, " /ctl "), (Url{"10.0.0.1", "/ctl", 5000}));
    EXPECT_EQ(Url::join(base, "http://10.0.0.2:6/c"), (Url{"10.0.0.2", "/c", 6}));
    EXPECT_EQ(Url::join(base, "http://10.0.0.2:x/c"), std::nullopt);
}

TEST(Description, TagsByLocalName) {
    EXPECT_EQ(tag("<s:serviceType> a </s:serviceType>", "serviceType"), "a");
    // An empty element has no text to give, so the search goes on to the next one of that name.
    EXPECT_EQ(tag("<serviceType/><serviceType>b</serviceType>", "serviceType"), "b");
    EXPECT_EQ(tag("<serviceType/>", "serviceType"), std::nullopt);
    // The closing tag must carry the same prefix as the opening one, so this element never closes.
    EXPECT_EQ(tag("<x:serviceType>a</serviceType>", "serviceType"), std::nullopt);
    EXPECT_EQ(tag("<servicetype>a</servicetype>", "serviceType"), std::nullopt);
    EXPECT_EQ(tag("<serviceType attr=\"1\">c</serviceType>", "serviceType"), "c");
    EXPECT_EQ(tag("<serviceType", "serviceType"), std::nullopt);
}

TEST(Description, BestServiceAndItsControlUrl) {
    const Url at{"10.0.0.1", "/root.xml", 5000};
    // wan_services runs from most to least wanted, so index 0 beats 1 and 1 beats 2.
    const std::string ppp(wan_services[2]), ip1(wan_services[1]), ip2(wan_services[0]);
    // The better type wins although it is listed second, and its relative control URL is completed
    // from the description's address.
    EXPECT_EQ(find_service(description({{ppp, "/ppp"}, {ip1, "ctl/IPConn"}}), at),
              (Service{ip1, Url{"10.0.0.1", "/ctl/IPConn", 5000}}));
    // Among equals the first one stays: "/two", not "/later".
    EXPECT_EQ(find_service(description({{ip1, "/one"}, {ip2, "/two"}, {ip2, "/later"}}), at),
              (Service{ip2, Url{"10.0.0.1", "/two", 5000}}));
    // URLBase replaces the description's own address as the base, hence port 7000 and not 5000.
    // Its path is not used, as "/c" starts at the root.
    EXPECT_EQ(find_service(description({{ip1, "/c"}}, "<URLBase>http://10.0.0.1:7000/base/</URLBase>"), at),
              (Service{ip1, Url{"10.0.0.1", "/c", 7000}}));
    // Not a WAN service, a type that only starts like one, a bad URL.
    EXPECT_EQ(find_service(description({{"urn:schemas-upnp-org:service:Layer3Forwarding:1", "/l3"},
                                        {ip1 + "x", "/x"},
                                        {ip1, "http://10.0.0.1:bad/"}}),
                           at),
              std::nullopt);
    // A block that runs to the end of the text still counts.
    EXPECT_EQ(find_service("<service><serviceType>" + ip1 + "</serviceType><controlURL>/c</controlURL>", at),
              (Service{ip1, Url{"10.0.0.1", "/c", 5000}}));
}

TEST(Http, ParseAnswers) {
    EXPECT_EQ(parse("HTTP/1.1 200 OK\r\nA: b\r\n\r\nbody"), (HttpAnswer{200, "body"}));
    // The status is read by the port parser, which lets a leading plus through.
    EXPECT_EQ(parse("HTTP/1.1 +404 No\r\n\r\n"), (HttpAnswer{404, ""}));
    // Without an empty line the head never ends, so there is no answer to read.
    EXPECT_EQ(parse("HTTP/1.1 200 OK\r\nA: b\r\nbody"), std::nullopt);
    EXPECT_EQ(parse("HTTP/1.1 x OK\r\n\r\n"), std::nullopt);
    // One word leaves no place for a status.
    EXPECT_EQ(parse("HTTP/1.1\r\n\r\n"), std::nullopt);
    // The capital letter checks that the header's value is matched whatever its case.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n";
    // Size 4 takes "Wiki" and 5 takes "pedia"; the extra line break after it is skipped. E is 14:
    // three characters of " in", four of line breaks and seven of "chunks.", so line breaks inside
    // a chunk stay in the body.
    EXPECT_EQ(parse(chunked + "4;ext=1\r\nWiki\r\n5\r\npedia\r\n\r\nE\r\n in\r\n\r\nchunks.\r\n0\r\n\r\n"),
              (HttpAnswer{200, "Wikipedia in\r\n\r\nchunks."}));
    EXPECT_EQ(parse(chunked + "3\r\nabc\r\n2\r\nde"), (HttpAnswer{200, "abcde"}));  // no size line: ends
    // The last "2" has no line break after it, so it is not a size line and the body ends before
    // it.
    EXPECT_EQ(parse(chunked + "3\r\nabc\r\n2"), (HttpAnswer{200, "abc"}));
    EXPECT_EQ(parse(chunked + "10000000000000000\r\nabc\r\n0\r\n\r\n"), std::nullopt);  // 17 digits
    // Sixteen digits fit the number, but the chunk is longer than what follows.
    EXPECT_EQ(parse(chunked + "ffffffffffffffff\r\nabc\r\n0\r\n\r\n"), std::nullopt);
    EXPECT_EQ(parse(chunked + "5\r\nabc"), std::nullopt);
    EXPECT_EQ(parse(chunked + "g\r\nabc"), std::nullopt);
    // An empty size is refused, not taken as zero, which would have ended the body normally.
    EXPECT_EQ(parse(chunked + "\r\nabc"), std::nullopt);
}

// Compares the whole request, so a change in the order or spelling of the header lines shows here.
// After that come the three ways to fail: a host that is no address, a refused connection and an
// answer that is not HTTP.
TEST(Http, RequestTextAndErrors) {
    FakeHttpServer server([](const std::string&) { return http_answer(200, "ok"); });
    auto got = http("POST", Url{"127.0.0.1", "/c", server.port()}, "X: y\r\n", "abc", 2s);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, (HttpAnswer{200, "ok"}));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0],
              fmt::format("POST /c HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX: y\r\nContent-Length: 3\r\n"
                          "Connection: close\r\n\r\nabc",
                          server.port()));

    auto named = http("GET", Url{"router.example", "/", 80}, "", "", 2s);
    EXPECT_EQ(named.error(), "no address for router.example");

    // The server lives only inside the lambda, so its port was just in use but has no listener by
    // the time it is returned.
    const std::uint16_t closed = [] {
        FakeHttpServer gone([](const std::string&) { return std::string(); });
        return gone.port();
    }();
    auto refused = http("GET", Url{"127.0.0.1", "/", closed}, "", "", 2s);
    EXPECT_EQ(refused.error(), fmt::format("127.0.0.1:{}: Connection refused", closed));

    // No empty line ever comes, so parse_http finds no head.
    FakeHttpServer garbage([](const std::string&) { return std::string("SSH-2.0\r\n"); });
    auto noise = http("GET", Url{"127.0.0.1", "/", garbage.port()}, "", "", 2s);
    EXPECT_EQ(noise.error(), fmt::format("127.0.0.1:{}: not an HTTP answer", garbage.port()));
}

// One server sends without end and as fast as it can, to reach the size limit; the other sends
// slowly, to reach the time-out. Both cases still count as answers.
TEST(Http, EndlessAnswersStopAtOneMebibyteOrTheTimeOut) {
    FakeHttpServer fast({}, FakeHttpServer::Stream::Fast);
    auto big = http("GET", Url{"127.0.0.1", "/", fast.port()}, "", "", 5s);
    ASSERT_TRUE(big) << big.error();
    // The limit covers head and body together: 1048576 bytes less 19 of head leave 1048557.
    EXPECT_EQ(big->body.size(), max_answer - std::string("HTTP/1.1 200 OK\r\n\r\n").size());

    FakeHttpServer slow({}, FakeHttpServer::Stream::Trickle);
    const auto began = std::chrono::steady_clock::now();
    auto trickle = http("GET", Url{"127.0.0.1", "/", slow.port()}, "", "", 500ms);
    const auto took = std::chrono::steady_clock::now() - began;
    ASSERT_TRUE(trickle) << trickle.error();
    // The part that came before the deadline is handed over, not thrown away.
    EXPECT_GT(trickle->body.size(), 0u);
    EXPECT_LT(trickle->body.size(), 100u);
    // A shorter time would mean that the read gave up before its deadline, a much longer one that
    // each arriving byte renewed it.
    EXPECT_GE(took, 450ms);
    EXPECT_LT(took, 1500ms);
}

// A router whose SOAP answers come from `on_action` (action name, request).
struct Fake {
    // Comes first, so that Fake{...} sets it and leaves the other members to their defaults.
    std::function<std::string(const std::string&, const std::string&)> on_action;
    // Declared before the server, so it exists before the handler can run and outlives it. A test
    // may replace it before its first request.
    std::string desc = description({{std::string(wan_services[1]), "/ctl"}});
    // The handler captures `this`, so a Fake must stay where it was built and not be copied or
    // moved.
    FakeHttpServer server{[this](const std::string& request) {
        const std::string action = action_of(request);
        if (action == "GET") return http_answer(200, desc);
        return on_action(action, request);
    }};
    Url url() const { return Url{"127.0.0.1", "/root.xml", server.port()}; }
    // The actions in the order the requests came, for comparing a whole conversation at once.
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) out.push_back(action_of(r));
        return out;
    }
};

// The address sits in the NewExternalIPAddress element, the one Router::external_ip looks for.
std::string external_answer(const std::string& ip) {
    return http_answer(200, "<s:Envelope><s:Body><u:GetExternalIPAddressResponse><NewExternalIPAddress>" + ip +
                                "</NewExternalIPAddress></u:GetExternalIPAddressResponse></s:Body></s:Envelope>");
}

// Follows a mapping through its whole life: description, add, question for the external address,
// and delete when the object goes out of scope.
TEST(Router, ForwardsAndRemovesOnDrop) {
    Fake fake{[](const std::string& action, const std::string&) {
        return action == "GetExternalIPAddress" ? external_answer("203.0.113.9") : http_answer(200, "");
    }};
    auto router = Router::at(fake.url(), 2s);
    ASSERT_TRUE(router) << router.error();
    EXPECT_EQ(router->service, wan_services[1]);
    EXPECT_EQ(router->control, (Url{"127.0.0.1", "/ctl", fake.server.port()}));
    {
        // 0xc0a80105 is 192.168.1.5. The address's own port, 0, plays no part, since the request
        // carries only the IP text and the port given separately.
        auto f = router->forward(udp::Address::v4(0xc0a80105, 0), 4567, 2s);
        ASSERT_TRUE(f) << f.error();
        EXPECT_EQ(f->port(), 4567);
        ASSERT_TRUE(f->external());
        EXPECT_EQ(f->external()->ip_text(), "203.0.113.9");
        // Request 0 fetched the description, so the add is number 1.
        const std::string add = fake.server.requests()[1];
        const std::string service(wan_services[1]);
        const std::string envelope =
            "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:AddPortMapping xmlns:u=\"" +
            service +
            "\"><NewRemoteHost></NewRemoteHost><NewExternalPort>4567</NewExternalPort><NewProtocol>UDP</NewProtocol>"
            "<NewInternalPort>4567</NewInternalPort><NewInternalClient>192.168.1.5</NewInternalClient>"
            "<NewEnabled>1</NewEnabled><NewPortMappingDescription>ZVK Remastered</NewPortMappingDescription>"
            "<NewLeaseDuration>14400</NewLeaseDuration></u:AddPortMapping></s:Body></s:Envelope>";
        // Content-Length comes from the expected envelope, so a differing body would show up
        // twice.
        EXPECT_EQ(add, fmt::format("POST /ctl HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n"
                                   "Content-Type: text/xml; charset=\"utf-8\"\r\nSOAPAction: \"{}#AddPortMapping\"\r\n"
                                   "Content-Length: {}\r\nConnection: close\r\n\r\n{}",
                                   fake.server.port(), service, envelope.size(), envelope));
    }
    // The inner block has ended, so the destructor has sent its delete, and nothing else was sent
    // in between.
    EXPECT_EQ(fake.actions(),
              (std::vector<std::string>{"GET", "AddPortMapping", "GetExternalIPAddress", "DeletePortMapping"}));
    // The delete must name the same remote host, external port and protocol as the add, as those
    // three identify a mapping.
    EXPECT_NE(fake.server.requests().back().find(
                  "<NewRemoteHost></NewRemoteHost><NewExternalPort>4567</NewExternalPort><NewProtocol>UDP</NewProtocol>"),
              std::string::npos);
}

// The fake router refuses a lease of 14400 seconds with error 725 and takes one of 0.
TEST(Router, PermanentLeaseOnlyAfterError725) {
    int adds = 0;
    Fake fake{[&](const std::string& action, const std::string& request) {
        // Refuses the address question and the final delete too; neither may turn the accepted
        // mapping into a failure.
        if (action != "AddPortMapping") return http_answer(500, "");
        ++adds;
        if (request.find("<NewLeaseDuration>14400<") != std::string::npos)
            return soap_fault(725, "OnlyPermanentLeasesSupported");
        return http_answer(200, "");
    }};
    auto router = Router::at(fake.url(), 2s);
    ASSERT_TRUE(router);
    auto f = router->forward(udp::Address::v4(0x0a000002, 0), 5000, 2s);
    ASSERT_TRUE(f) << f.error();
    EXPECT_EQ(adds, 2);
    // Requests 0 and 1 are the description and the refused add, so 2 is the second try.
    EXPECT_NE(fake.server.requests()[2].find("<NewLeaseDuration>0</NewLeaseDuration>"), std::string::npos);
    // The router would not tell its address.
    EXPECT_EQ(f->external(), std::nullopt);
}

// Error 718 ends the attempt at once. No Forwarded is made, so neither the address question nor a
// delete follows the add.
TEST(Router, OtherRefusalsAreReportedWithoutASecondRequest) {
    Fake fake{[](const std::string&, const std::string&) { return soap_fault(718, "ConflictInMappingEntry"); }};
    auto router = Router::at(fake.url(), 2s);
    ASSERT_TRUE(router);
    auto f = router->forward(udp::Address::v4(0x0a000002, 0), 5000, 2s);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error(), "AddPortMapping: the router answered 500 (error 718 ConflictInMappingEntry)");
    EXPECT_EQ(fake.actions(), (std::vector<std::string>{"GET", "AddPortMapping"}));

    // The body holds no error elements, so the code falls back to "?" and the description to
    // nothing.
    Fake bare{[](const std::string&, const std::string&) { return http_answer(501, "nothing"); }};
    auto r2 = Router::at(bare.url(), 2s);
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->forward(udp::Address::v4(0x0a000002, 0), 1, 2s).error(),
              "AddPortMapping: the router answered 501 (error ?)");
}

TEST(Router, ControlPointsOnlyOnTheRoutersOwnAddress) {
    Fake named{[](const std::string&, const std::string&) { return http_answer(200, ""); }};
    named.desc = description({{std::string(wan_services[1]), "http://router.example:5000/ctl"}});
    // Router::at lets a control URL with a name through; the failure comes with the first SOAP
    // request, when http refuses the host.
    auto router = Router::at(named.url(), 2s);
    ASSERT_TRUE(router) << router.error();
    EXPECT_EQ(router->forward(udp::Address::v4(0x0a000002, 0), 1, 2s).error(), "no address for router.example");

    Fake elsewhere{[](const std::string&, const std::string&) { return http_answer(200, ""); }};
    elsewhere.desc = description({{std::string(wan_services[1]), "http://127.0.0.2:5000/ctl"}});
    EXPECT_EQ(Router::at(elsewhere.url(), 2s).error(),
              "the router's control point 127.0.0.2 is not on the router (127.0.0.1)");
}

// Two different failures: the description cannot be fetched, or it arrives and lists no service to
// map ports with.
TEST(Router, DescriptionErrors) {
    FakeHttpServer missing([](const std::string&) { return http_answer(404, ""); });
    EXPECT_EQ(Router::at(Url{"127.0.0.1", "/", missing.port()}, 2s).error(), "the router's description: HTTP 404");
    FakeHttpServer plain([](const std::string&) { return http_answer(200, description({})); });
    EXPECT_EQ(Router::at(Url{"127.0.0.1", "/", plain.port()}, 2s).error(), "the router maps no ports (no WAN service)");
}

TEST(Discover, SearchTextAndLocations) {
    EXPECT_EQ(search_request("urn:x"),
              "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nST: urn:x\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\n\r\n");
    // The header's name is matched in any case and with spaces around it.
    EXPECT_EQ(location_of("HTTP/1.1 200 OK\r\nST: a\r\n LOCATION : http://10.0.0.1:5/d \r\n"),
              (Url{"10.0.0.1", "/d", 5}));
    // Only the first location line is read, parsed or not.
    EXPECT_EQ(location_of("HTTP/1.1 200 OK\nLocation: https://x/\nLocation: http://10.0.0.1/\n"), std::nullopt);
    EXPECT_EQ(location_of("HTTP/1.1 200 OK\r\nServer: x\r\n"), std::nullopt);
}

TEST(Discover, FirstRouterWithAWanServiceWins) {
    // Offered first but without a service, so the search has to go on to a later location.
    FakeHttpServer bare([](const std::string&) { return http_answer(200, description({})); });
    Fake good{[](const std::string&, const std::string&) { return http_answer(200, ""); }};
    // Each answers all three searches; another machine's location is passed over.
    FakeSsdp ssdp({bare.url("/a.xml"), "http://127.0.0.2/x.xml", good.server.url("/root.xml")});
    auto router = Router::find(lan, 1s, ssdp.address());
    ASSERT_TRUE(router) << router.error();
    EXPECT_EQ(router->description, good.url());
    // Each of the three searches brought this location, yet it was fetched once, so repeated
    // locations are dropped.
    EXPECT_EQ(bare.requests().size(), 1u);
    // Stops the test here if there are fewer than three, since the lines below index that far.
    ASSERT_GE(ssdp.searches().size(), 3u);
    EXPECT_EQ(ssdp.searches()[0], search_request(gateway_device));
    EXPECT_EQ(ssdp.searches()[1], search_request(wan_services[1]));
    EXPECT_EQ(ssdp.searches()[2], search_request(wan_services[2]));

    // Every location fails, so the error of the last one tried is what comes back, not "no router
    // answered".
    FakeSsdp only_bare({bare.url("/a.xml"), bare.url("/b.xml")});
    EXPECT_EQ(Router::find(lan, 1s, only_bare.address()).error(), "the router maps no ports (no WAN service)");
}

// A flood of locations must not turn into a flood of requests or a wait without end.
TEST(Discover, ThousandsOfLocationsAreCutToEight) {
    FakeHttpServer router([](const std::string&) { return http_answer(404, ""); });
    std::vector<std::string> many;
    for (int i = 0; i < 1000; ++i) many.push_back(router.url(fmt::format("/d{}.xml", i)));
    FakeSsdp ssdp(many);
    const auto began = std::chrono::steady_clock::now();
    auto found = Router::find(lan, 2s, ssdp.address());
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
    // The error comes from a description that was fetched, so the search did lead to requests.
    EXPECT_EQ(found.error(), "the router's description: HTTP 404");
    EXPECT_LE(router.requests().size(), max_locations);
    EXPECT_GE(router.requests().size(), 1u);
}

TEST(Discover, NoAnswerMeansNoRouter) {
    // Bound but never read, so the search has somewhere to go and gets no reply. It must live
    // until forward returns.
    udp::Socket silent = udp::Socket::bind(udp::Address::loopback_v4(0)).value();
    const auto began = std::chrono::steady_clock::now();
    auto f = forward(lan, 5000, 300ms, silent.local_address().value());
    EXPECT_EQ(f.error(), "no router answered (UPnP is off, or the network has none)");
    // The search waits out its 300 ms and then ends, with no HTTP step to add to it.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 1s);
}

}  // namespace
}  // namespace zvk_net::upnp
