/*
 * Starts a front-end session from the command line's words and puts the player's sound levels into
 * it before handing it over. A session that fails to start comes back as its error text, with no
 * levels written.
 */
#include "zvk_game/fe/start.hpp"

#include <bit>
#include <string>

namespace zvk_game::fe {

zvk_core::Result<zvk_frontend::session::Flow, std::string> start_flow(const Args& args,
                                                                      const zvk_assets::vfs::Vfs& vfs) {
    const std::optional<std::string_view> start =
        args.words.empty() ? std::nullopt : std::optional<std::string_view>(args.words.front());
    const std::optional<std::string_view> language =
        args.language ? std::optional<std::string_view>(*args.language) : std::nullopt;
    const auto candidates = zvk_frontend::session::exe_candidates(args.exe, args.data);
    auto flow = zvk_frontend::session::start_flow_in(vfs, candidates, start, language);
    if (!flow) return tl::make_unexpected(std::move(flow.error()));
    // The levels go in through the session's own host and memory, so this has to follow the error
    // check.
    write_levels(flow->host, flow->vm, args.levels);
    return std::move(*flow);
}

void write_levels(zvk_vrell::frontend::FrontEnd& host, zvk_vrell::vm::Vm& vm, const zvk_settings::Sound& levels) {
    // A level the settings file holds as NaN would otherwise reach the
    // scripts as NaN: it counts as 0, as it does for the mixer.
    const std::pair<std::uint32_t, float> entries[] = {
        {speech_level_entry, levels.speech}, {effects_level_entry, levels.effects}, {music_level_entry, levels.music}};
    // The store takes 32-bit words, so the float's bits are passed: a speech level of 1.7 becomes
    // 1.0, stored as 0x3F800000.
    for (const auto& [entry, level] : entries)
        host.set_datastore_u32(vm.memory, entry, std::bit_cast<std::uint32_t>(zvk_settings::volume_gain(level)));
}

}  // namespace zvk_game::fe
