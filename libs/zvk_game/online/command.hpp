#pragma once
// The `online` command: hosts or joins one match over UDP without a
// server, agrees the set-up with the other machine, builds the same match
// on both and hands it to the runner, in the match window or headless.
// It is also one end of the launcher's line protocol: status lines
// ("@online ...") on standard output, "punch ADDRESS" lines on standard
// input.

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zvk_assets/vfs.hpp"
#include "zvk_core/channel.hpp"
#include "zvk_game/online/runner.hpp"
#include "zvk_game/online/setup.hpp"
#include "zvk_game/play/setup.hpp"
#include "zvk_game/program/args.hpp"
#include "zvk_net/udp.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::online {

inline constexpr std::string_view version = "0.1.4/1";
inline constexpr std::uint16_t default_port = 20030;

// Returns after the match; failures end the program.
void online(const Args& args, const zvk_assets::vfs::Vfs& vfs);

// What the host plays: its team's folder (the second word, England by
// default) and the stadium (--stadium, england by default, in lower case).
// The error is "no team folder teams/{word}" or "no stadium folder
// stadium/{name}".
struct Hosting {
    std::string team;
    std::string stadium;
};
zvk_core::Result<Hosting, std::string> hosting(const Args& args, const zvk_assets::vfs::Vfs& vfs);

// What the punch reader sends: an address to let in, or the notice that
// the launcher, the parent, is gone (nothing).
using PunchMessage = std::optional<zvk_net::udp::Address>;

// The punch reader: "punch ADDRESS" lines from standard input into the
// channel until input ends; then, when the launcher is the parent, the
// notice that it is gone.
void punch_requests(zvk_core::Sender<PunchMessage> sender, bool from_launcher);

// A line of standard input without its line feed, cut to this many bytes.
inline constexpr std::size_t max_punch_line = 1024;
// False at the end of input with nothing read.
bool read_line(std::istream& in, std::string& line);

// One line of the reader: the address to let in, an error text for a
// punch line that does not resolve, or nothing for any other line.
std::optional<zvk_core::Result<zvk_net::udp::Address, std::string>> punch_line(std::string_view line);

// The windowed match set-up and the match both machines start from; the
// error is the match's set-up's.
zvk_core::Result<std::pair<play::Setup, zvk_sim::world::Match>, std::string> build(const Args& args,
                                                                                   const zvk_assets::vfs::Vfs& vfs,
                                                                                   const Setup& setup);

// The match window with the runner, or headless with --out; the error is
// ready to show.
[[nodiscard]] zvk_core::Result<void, std::string> run(const Args& args, const zvk_assets::vfs::Vfs& vfs,
                                                      play::Setup setup, zvk_sim::world::Match match, Online& online);

}  // namespace zvk_game::online
