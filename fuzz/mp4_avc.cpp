// HD movies: our own readers of the H.264 track's bytes. The input is an
// avcC record and one packet (cut as fuzz/input.hpp's `split` cuts them);
// the record is read, and the packet rebuilt with start codes at the
// record's NAL length size and at every size from 1 to 4.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/input.hpp"
#include "zvk_video/avc.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace avc = zvk_video::avc;
    const auto [record, packet] = zvk_fuzz::split({data, size});
    std::vector<std::uint8_t> out;
    if (const auto config = avc::read_config(record)) {
        // Each set costs at least its two length bytes and gains a 4-byte start code.
        if (config->setup.size() > 2 * record.size()) __builtin_trap();
        avc::to_annex_b(packet, config->nal_length_size, out);
        if (avc::profile_name(config->profile).empty()) __builtin_trap();
        (void)avc::decodable(*config);
    }
    for (unsigned n = 1; n <= 4; ++n) {
        avc::to_annex_b(packet, n, out);
        if (out.size() > packet.size() / n * 4 + packet.size()) __builtin_trap();
    }
    return 0;
}
