// What the host sends a joiner: the set-up inside its Welcome and the
// input records inside its Frames, each datagram of the input decoded and
// read as the joiner reads it; a datagram that does not decode is read as
// a set-up text and as a record itself. No set-up may hold a momentum that
// is not finite, and no record a number beyond the simulation's range.
#include <cmath>
#include <cstdlib>
#include <variant>

#include "fuzz/net_records.hpp"
#include "zvk_game/online/record.hpp"
#include "zvk_game/online/setup.hpp"
#include "zvk_net/wire.hpp"

namespace {

using namespace zvk_game::online;

void check(double v) {
    if (!std::isfinite(v) || std::fabs(v) > record_limit) std::abort();
}

void read_record(std::span<const std::uint8_t> bytes) {
    const Record r = unpack(bytes);
    for (const auto* v : {&r.input.stick, &r.input.stick2, &r.input.raw})
        for (const double c : *v) check(c);
    for (const double c : r.pad.stick) check(c);
    if (r.input.stick[1] != 0 || r.input.stick2[1] != 0 || r.input.raw[1] != 0) std::abort();
}

void read_setup(std::span<const std::uint8_t> bytes) {
    auto setup = Setup::from_bytes(bytes);
    if (setup && !std::isfinite(setup->momentum)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const zvk_fuzz::NetRecord& r : zvk_fuzz::net_records({data, size})) {
        auto decoded = zvk_net::wire::decode(r.datagram);
        if (!decoded) {
            read_setup(r.datagram);
            read_record(r.datagram);
            continue;
        }
        if (const auto* welcome = std::get_if<zvk_net::wire::Welcome>(&decoded->message)) {
            read_setup(welcome->setup);
        } else if (const auto* frames = std::get_if<zvk_net::wire::Frames>(&decoded->message)) {
            const std::size_t len = frames->frame_len;
            if (len == 0) continue;
            for (std::size_t at = 0; at + len <= frames->frames.size(); at += len)
                read_record(std::span(frames->frames).subspan(at, len));
        }
    }
    return 0;
}
