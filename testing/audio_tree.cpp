/*
 * Assembles the sound files in memory as paths with bytes and leaves writing them to the caller.
 * Two banks are joined into one data file whose table records where each lies, then event maps
 * refer to the banks by name and slot. Music comes last, each score being a pair of files built
 * from the same list of tones.
 */
#include "testing/audio_tree.hpp"

#include "testing/audio_writer.hpp"
#include "testing/mpf_writer.hpp"
#include "testing/ovra_xa_writer.hpp"
#include "testing/sound_data_writer.hpp"
#include "testing/sound_map_writer.hpp"

namespace zvk_testing::audio_tree {

namespace {

namespace wo = zvk_testing::ovra;
namespace wm = zvk_testing::sound_map;
namespace wp = zvk_testing::mpf;
namespace wd = zvk_testing::sound_data;

// One variant holding just these choices; its other two lists stay empty.
wm::Variant plays(std::vector<wm::Choice> choices) { return {std::move(choices), {}, {}}; }

// A looping chain of segment nodes over one `.mus` file.
void score(std::vector<File>& out, const std::string& mpf, const std::string& mus,
           const std::vector<double>& frequencies, bool immediate_jump) {
    // The `.mus` data is built first, because the node chain needs the offsets at which its
    // segments landed.
    std::vector<std::vector<std::uint8_t>> streams;
    for (double f : frequencies) streams.push_back(wd::tone(f, kSegmentFrames));
    const auto data = wd::write_mus(streams);
    auto music = wp::chain(data.offsets);
    // Replaces the last node's branches with one to node 0, which closes the loop.
    music.nodes.back().branches = {{0, 0}};
    // The jump goes to the last node: three frequencies give node 2.
    if (immediate_jump)
        music.events.push_back({{wp::immediate(), wp::jump(static_cast<std::uint16_t>(frequencies.size() - 1))}, {}, {}});
    out.push_back({mpf, wp::write_mpf(music).bytes});
    out.push_back({mus, data.bytes});
}

}  // namespace

std::vector<File> write_audio_tree() {
    std::vector<File> out;

    const wo::BankSound click{{wo::sine(1200, 22050, 441, 9000)}, 22050, wo::Xa::Type1, {}, {}, false};
    const wo::BankSound chime{{wo::sine(660, 22050, 2205, 7000), wo::sine(990, 22050, 2205, 5000)},
                              22050, wo::Xa::Type2, {}, {}, false};
    // The empty middle entry keeps its slot, so the chime is sound 3 and event 80 has an empty
    // slot to name.
    auto banks = wo::write_bnk({click, std::nullopt, chime});
    // Taken before padding, so the table gives the bank's own length without the filler.
    const auto sfx_size = static_cast<std::uint32_t>(banks.size());
    // Rounds up to a multiple of four: 10 bytes become 12, and 12 stay 12. The crowd bank's offset
    // is read after this and so is aligned.
    banks.resize((banks.size() + 3) / 4 * 4);
    const auto crowd_at = static_cast<std::uint32_t>(banks.size());
    const auto crowd = wd::write_stream_bank({wd::tone(440, 1102), wd::tone(550, 1102)});
    banks.insert(banks.end(), crowd.bytes.begin(), crowd.bytes.end());
    out.push_back({"Audio/banks.dat", banks});
    out.push_back({"Audio/cats/banks.fat",
                   audio::write_fat({{"",
                                      {{"sfx.sdt", 0, sfx_size},
                                       {"crowd.sdt", crowd_at, static_cast<std::uint32_t>(crowd.bytes.size())}}}})});

    wm::Map gui;
    gui.banks = {{"sfx"}};
    // The second number of a choice is its upper limit on the parameter. Event 64 therefore
    // switches from sound 1 to sound 3 around 32768, about half of 65535.
    gui.groups = {{{{61, {plays({{1, 65535}})}},
                    {63, {plays({{3, 65535}})}},
                    {64, {plays({{1, 32768}, {3, 65535}})}},
                    {80, {plays({{2, 65535}})}},
                    {77, {plays({})}}}}};
    out.push_back({"Audio/cats/gui.map", wm::write_map(gui)});

    wm::Map crowd_map;
    crowd_map.banks = {{"sfx\\crowd"}};
    crowd_map.groups = {{{{1, {plays({{1, 65535}})}}, {2, {plays({{2, 65535}})}}}}};
    out.push_back({"Audio/cats/crowd.map", wm::write_map(crowd_map)});

    score(out, "Audio/Music/Intl/ZVKINT.mpf", "Audio/Music/ZVKINT.mus", {220, 330, 440}, true);
    score(out, "Audio/Music/FE/fe.mpf", "Audio/Music/zvkfe.mus", {262, 392}, false);
    return out;
}

}  // namespace zvk_testing::audio_tree
