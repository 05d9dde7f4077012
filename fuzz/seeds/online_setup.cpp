/*
 * Writes the seeds of a host's datagrams: one Welcome for each set-up text, a run of Frames, and
 * one bare input record. Datagrams pass through encode and then record, which adds them to the
 * byte string of their seed; the bare record skips encode.
 */
#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "fuzz/net_records.hpp"
#include "fuzz/seeds/seeds.hpp"
#include "zvk_net/wire.hpp"

namespace zvk_fuzz {

namespace {

// Stores v with its lowest byte first, whatever the machine's own order: 0.5f is 0x3F000000, so
// the bytes are 0, 0, 0, 0x3F. The caller must leave four bytes from `at`, since nothing is
// resized.
void put_f32(std::vector<std::uint8_t>& out, std::size_t at, float v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace

// The scripted host's datagrams: welcomes with good and bad set-ups, and
// frames of honest and wild input records.
std::vector<Seed> seeds_online_setup() {
    using namespace zvk_net::wire;
    std::vector<Seed> out;
    const std::pair<const char*, const char*> setups[] = {
        {"setup", R"((teams:("England","France"),stadium:"england",seed:77,momentum:15.0))"},
        {"setup-extra", R"((teams:("England","France"),stadium:"england",seed:77,momentum:0.0,weather:"rain"))"},
        {"setup-nan", R"((teams:("England","France"),stadium:"england",seed:5,momentum:NaN))"},
        {"setup-stadium", R"((teams:("England","France"),stadium:"../x",seed:5,momentum:0.0))"},
    };
    for (const auto& [name, text] : setups) {
        std::vector<std::uint8_t> bytes;
        const std::string s = text;
        record(bytes, 0, encode(9, Welcome{Bytes(s.begin(), s.end())}));
        out.push_back(seed(name, bytes));
    }
    // Both records are 36 bytes long, which must stay equal to the frame_len set below.
    std::vector<std::uint8_t> honest(36, 0), wild(36, 0);
    put_f32(honest, 1, 0.5f);
    put_f32(honest, 5, -0.5f);
    honest[25] = 0x41;
    put_f32(wild, 1, std::numeric_limits<float>::quiet_NaN());
    put_f32(wild, 5, 1e30f);
    put_f32(wild, 17, -std::numeric_limits<float>::infinity());
    wild[0] = 1;
    wild[35] = 7;
    std::vector<std::uint8_t> play;
    for (std::uint32_t t = 0; t < 4; ++t) {
        Frames f;
        f.first = t;
        f.frame_len = 36;
        // Even t starts with honest and odd t with wild; the honest copy added next makes 72
        // bytes, two frames of 36.
        f.frames = t % 2 ? wild : honest;
        f.frames.insert(f.frames.end(), honest.begin(), honest.end());
        f.ack = t;
        f.ran = t;
        record(play, 0, encode(9, f));
    }
    out.push_back(seed("frames", play));
    std::vector<std::uint8_t> raw;
    record(raw, 0, wild);
    out.push_back(seed("record", raw));
    return out;
}

}  // namespace zvk_fuzz
