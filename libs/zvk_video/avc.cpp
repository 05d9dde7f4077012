/*
 * Rewrites H.264 units from length-prefixed to start-coded form, for the parameter sets of the
 * configuration record and for the units of each packet. The record also yields the length size
 * that its packets use, so it has to be read before they can be split.
 */
#include "zvk_video/avc.hpp"

namespace zvk_video::avc {
namespace {

constexpr std::uint8_t start_code[] = {0, 0, 0, 1};

// `count` sets at `at`, each a big-endian u16 length and its bytes.
bool append_sets(std::span<const std::uint8_t> record, std::size_t& at, unsigned count, std::vector<std::uint8_t>& out) {
    for (unsigned i = 0; i < count; ++i) {
        // The position never passes the end, so this subtraction cannot wrap; comparing what is
        // left also avoids an overflowing sum.
        if (record.size() - at < 2) return false;
        const std::size_t length = std::size_t{record[at]} << 8 | record[at + 1];
        at += 2;
        if (record.size() - at < length) return false;
        out.insert(out.end(), std::begin(start_code), std::end(start_code));
        out.insert(out.end(), record.begin() + static_cast<std::ptrdiff_t>(at),
                   record.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    return true;
}

}  // namespace

zvk_core::Result<Config, std::string> read_config(std::span<const std::uint8_t> record) {
    if (record.size() < 6) return zvk_core::fail(std::string("bad avcC"));
    Config config;
    // The low two bits hold the size less one: 0xff gives 3 + 1 = 4.
    config.nal_length_size = (record[4] & 3u) + 1;
    config.profile = record[1];
    config.compatibility = record[2];
    std::size_t at = 6;
    if (!append_sets(record, at, record[5] & 31u, config.setup)) return zvk_core::fail(std::string("bad avcC"));
    // The picture set count follows the last sequence set, so its place is known only now. It must
    // be present, though it may be 0.
    if (at >= record.size()) return zvk_core::fail(std::string("bad avcC"));
    const unsigned pps = record[at++];
    if (!append_sets(record, at, pps, config.setup)) return zvk_core::fail(std::string("bad avcC"));
    return config;
}

bool decodable(const Config& config) { return config.profile == 66 || (config.compatibility & 0x80u) != 0; }

std::string profile_name(std::uint8_t profile) {
    switch (profile) {
    case 44: return "CAVLC 4:4:4 intra";
    case 66: return "baseline";
    case 77: return "main";
    case 88: return "extended";
    case 100: return "high";
    case 110: return "high 10";
    case 122: return "high 4:2:2";
    case 244: return "high 4:4:4 predictive";
    case 118: return "multiview high";
    case 128: return "stereo high";
    default: return "profile " + std::to_string(profile);
    }
}

void to_annex_b(std::span<const std::uint8_t> packet, unsigned nal_length_size, std::vector<std::uint8_t>& out) {
    out.clear();
    // A size of 0 would never advance the loop below. A refused size leaves the output empty.
    if (nal_length_size < 1 || nal_length_size > 4) return;  // the record allows no other
    std::size_t at = 0;
    while (packet.size() - at >= nal_length_size) {
        std::size_t length = 0;
        for (unsigned i = 0; i < nal_length_size; ++i) length = length << 8 | packet[at + i];
        at += nal_length_size;
        // Units already copied stay in the output; only the cut-off one is dropped.
        if (packet.size() - at < length) break;
        out.insert(out.end(), std::begin(start_code), std::end(start_code));
        out.insert(out.end(), packet.begin() + static_cast<std::ptrdiff_t>(at),
                   packet.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
}

}  // namespace zvk_video::avc
