#include "fuzz/seeds/seeds.hpp"
#include "testing/fake_router.hpp"

namespace zvk_fuzz {

// Plain and chunked answers, a SOAP fault, and the broken chunk sizes the
// tests try.
std::vector<Seed> seeds_upnp_http() {
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    return text_seeds({
        {"plain", zvk_testing::http_answer(200, "<root><URLBase>http://10.0.0.1:5000/</URLBase></root>")},
        {"fault", zvk_testing::http_answer(500, "<s:Fault><errorCode>718</errorCode>"
                                                "<errorDescription>Conflict</errorDescription></s:Fault>")},
        {"chunked", chunked + "4;ext=1\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n"},
        {"chunk-17-digits", chunked + "10000000000000000\r\nabc\r\n0\r\n\r\n"},
        {"chunk-past-end", chunked + "5\r\nabc"},
        {"no-head-end", "HTTP/1.1 200 OK\r\nA: b\r\nbody"},
    });
}

}  // namespace zvk_fuzz
