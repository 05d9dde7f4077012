#pragma once
// The network targets' input: datagrams one after another, each a step
// byte (what to do around it), a little-endian u16 length and the bytes.
// A length past the end takes the rest. Seeds are made with `record`.
#include <cstdint>
#include <span>
#include <vector>

namespace zvk_fuzz {

struct NetRecord {
    std::uint8_t step = 0;
    std::span<const std::uint8_t> datagram;
};

inline std::vector<NetRecord> net_records(std::span<const std::uint8_t> in) {
    std::vector<NetRecord> out;
    while (in.size() >= 3) {
        const std::size_t n = in[1] | in[2] << 8;
        const std::uint8_t step = in[0];
        in = in.subspan(3);
        const std::size_t take = n < in.size() ? n : in.size();
        out.push_back({step, in.first(take)});
        in = in.subspan(take);
    }
    return out;
}

inline void record(std::vector<std::uint8_t>& out, std::uint8_t step, std::span<const std::uint8_t> datagram) {
    out.push_back(step);
    out.push_back(static_cast<std::uint8_t>(datagram.size()));
    out.push_back(static_cast<std::uint8_t>(datagram.size() >> 8));
    out.insert(out.end(), datagram.begin(), datagram.end());
}

}  // namespace zvk_fuzz
