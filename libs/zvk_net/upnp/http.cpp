/*
 * Sends one HTTP request to a host given by IP address and turns the answer into a status and a
 * body. http writes the request, gathers the answer's bytes up to a size and time limit, and hands
 * them to parse_http. That splits head from body and passes the body to dechunk when the head
 * announces chunks. The parsers return an empty optional for input they refuse, which http turns
 * into an error text; no state is kept between calls.
 */
#include "zvk_net/upnp/http.hpp"

#include <array>
#include <vector>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_net/lookup.hpp"
#include "zvk_net/tcp.hpp"

namespace zvk_net::upnp {
namespace {

// A hexadecimal chunk size (an optional "+"); at most 16 digits, so that
// it fits.
std::optional<std::uint64_t> parse_hex(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    // Sixteen digits of four bits fill 64 bits exactly, so the shift below cannot push a set bit
    // out. Leading zeros count as digits.
    if (s.empty() || s.size() > 16) return std::nullopt;
    std::uint64_t n = 0;
    for (const char c : s) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) return std::nullopt;
        // "1a" gives 1, then 1 * 16 + 10 = 26.
        n = n << 4 | static_cast<std::uint64_t>(d);
    }
    return n;
}

// A missing size line ends the body with what has been joined so far, while a bad size or a chunk
// longer than the remaining text refuses the whole answer.
std::optional<std::string> dechunk(std::string_view rest) {
    std::string body;
    while (true) {
        const auto line_end = rest.find("\r\n");
        if (line_end == std::string_view::npos) return body;
        std::string_view size_text = rest.substr(0, line_end);
        // Without a ';' find gives npos and substr keeps the whole line; "4;ext=1" becomes "4".
        size_text = zvk_core::trim_white_space(size_text.substr(0, size_text.find(';')));
        const auto size = parse_hex(size_text);
        if (!size) return std::nullopt;
        if (*size == 0) return body;
        rest.remove_prefix(line_end + 2);
        // Must come before remove_prefix, which is undefined past the end of the view.
        if (*size > rest.size()) return std::nullopt;
        body.append(rest.substr(0, *size));
        rest.remove_prefix(*size);
        while (rest.starts_with("\r\n")) rest.remove_prefix(2);
    }
}

}  // namespace

std::optional<HttpAnswer> parse_http(std::span<const std::uint8_t> bytes) {
    const std::string text = zvk_core::utf8_lossy(bytes);
    const auto head_end = text.find("\r\n\r\n");
    if (head_end == std::string::npos) return std::nullopt;
    const std::string_view head = std::string_view(text).substr(0, head_end);
    const auto words = zvk_core::split_white_space(head);
    if (words.size() < 2) return std::nullopt;
    const auto status = parse_port(words[1]);
    if (!status) return std::nullopt;
    bool chunked = false;
    // When the last line has no '\n', end is head.size() and at becomes one more, which ends the
    // loop.
    for (std::size_t at = 0; at <= head.size();) {
        auto end = head.find('\n', at);
        if (end == std::string_view::npos) end = head.size();
        const std::string line = zvk_core::ascii_lower(head.substr(at, end - at));
        if (line.starts_with("transfer-encoding:") && line.find("chunked") != std::string::npos) chunked = true;
        at = end + 1;
    }
    const std::string_view rest = std::string_view(text).substr(head_end + 4);
    if (!chunked) return HttpAnswer{*status, std::string(rest)};
    auto body = dechunk(rest);
    if (!body) return std::nullopt;
    return HttpAnswer{*status, std::move(*body)};
}

zvk_core::Result<HttpAnswer, std::string> http(std::string_view method, const Url& url, std::string_view headers,
                                               std::string_view body, Duration timeout) {
    auto ip = parse_ip(url.host);
    if (!ip) return zvk_core::fail(fmt::format("no address for {}", url.host));
    ip->set_port(url.port);
    const std::string address = ip->text();
    auto stream = tcp::Stream::connect(*ip, timeout);
    if (!stream) return zvk_core::fail(fmt::format("{}: {}", address, stream.error().message()));
    const std::string request =
        fmt::format("{} {} HTTP/1.1\r\nHost: {}:{}\r\n{}Content-Length: {}\r\nConnection: close\r\n\r\n{}", method,
                    url.path, url.host, url.port, headers, body.size(), body);
    if (auto w = stream->write_all(zvk_core::as_bytes(request)); !w) return zvk_core::fail(w.error().message());
    // The clock starts after the write, and connecting has its own time-out, so the call can last
    // longer than one timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::uint8_t> answer;
    std::array<std::uint8_t, 16384> buffer;
    while (answer.size() < max_answer) {
        auto got = stream->read_some(buffer, deadline);
        // A read error or a passed deadline ends the loop just as a close does, and what has come
        // is still parsed.
        if (!got || *got == 0) break;
        // Cuts the last read to fit: with 100 bytes left, a read of 16384 adds 100.
        const std::size_t take = std::min(*got, max_answer - answer.size());
        answer.insert(answer.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(take));
    }
    auto parsed = parse_http(answer);
    if (!parsed) return zvk_core::fail(fmt::format("{}: not an HTTP answer", address));
    return std::move(*parsed);
}

}  // namespace zvk_net::upnp
