/*
 * Sets up a match between two machines and hands it to the runner. The host binds a port,
 * announces its addresses and waits for a joiner while a second thread feeds it addresses to punch
 * from standard input. It then picks the teams, stadium, momentum and seed and sends them as text
 * in its welcome. The joiner says hello with the team it wants, gets that text back and checks it
 * against its own files. Both sides pass the same set-up through build and give the runner the
 * checksum of the fresh match, with the host in seat 0 and the joiner in seat 1.
 */
#include "zvk_game/online/command.hpp"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_game/online/headless.hpp"
#include "zvk_game/online/status.hpp"
#include "zvk_game/play/play.hpp"
#include "zvk_game/program/fail.hpp"
#include "zvk_game/program/usage.hpp"
#include "zvk_game/sim/setup.hpp"
#include "zvk_net/local_address.hpp"
#include "zvk_net/session/host.hpp"
#include "zvk_net/session/joining.hpp"
#include "zvk_net/session/resolve.hpp"
#include "zvk_net/upnp/router.hpp"
#include "zvk_settings/settings.hpp"

namespace zvk_game::online {

namespace {

using namespace std::chrono_literals;
using zvk_net::udp::Address;

// How long an address from a punch line keeps being punched while the host waits.
constexpr zvk_net::Duration let_in_for = 120s;
constexpr zvk_net::Duration probe_limit = 1500ms;
constexpr zvk_net::Duration upnp_limit = 2s;
constexpr zvk_net::Duration hello_limit = 60s;

// A failure the launcher is told of on its status line as well.
tl::unexpected<std::string> refused(std::string_view message) { return tl::make_unexpected(failed(message)); }

std::string word(const Args& args, std::size_t index) {
    return index < args.words.size() ? args.words[index] : std::string();
}

// Blank names give nothing without a look at the files, so an empty request from a joiner falls
// through to the host's default opponent.
std::optional<std::string> folder_of(const zvk_assets::vfs::Vfs& vfs, std::string_view name) {
    const std::string_view trimmed = zvk_core::trim_white_space(name);
    if (trimmed.empty()) return std::nullopt;
    return play::team_folder(vfs, trimmed);
}

std::string public_line(const Address& address, bool symmetric) {
    return fmt::format("public {}{}", address.text(), symmetric ? " symmetric" : "");
}

// Works on the address text after mapping, so 127.x.x.x counts both in plain form and behind the
// ::ffff: prefix, next to IPv6's ::1.
bool loopback(const Address& address) {
    const std::string ip = address.ipv4_mapped().ip_text();
    return ip.starts_with("127.") || ip.starts_with("::ffff:127.") || ip == "::1";
}

std::uint32_t clock_seed() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 would give a negative count that wraps in the unsigned casts below,
    // so it seeds with zeros instead.
    if (since.count() < 0) return seed_from_clock(0, 0);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    // Only the part below a second: a time of 1700000000.25 s passes 1700000000 and 250000000.
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    return seed_from_clock(static_cast<std::uint64_t>(seconds.count()), static_cast<std::uint32_t>(nanos.count()));
}

// An address the waiting host punches on each round until its deadline.
struct PendingLet {
    Address to;
    zvk_net::Instant deadline;
};

// The order matters: the port must be bound before it can be announced, forwarded or probed, and
// the opponent can't be settled until a joiner has sent its request. Problems with UPnP or the
// public address don't stop the hosting, whereas a failed bind, poll or welcome does.
zvk_core::Result<void, std::string> host(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    auto chosen = hosting(args, vfs);
    if (!chosen) return refused(chosen.error());
    const std::string team = std::move(chosen->team);
    const std::string stadium = std::move(chosen->stadium);

    const std::uint16_t wanted_port = args.port.value_or(default_port);
    auto bound = zvk_net::session::Host::bind(wanted_port, std::string(version));
    if (!bound) return refused(fmt::format("port {}: {}", wanted_port, bound.error().text()));
    zvk_net::session::Host server = std::move(*bound);
    const std::string about = fmt::format("team {}\nstadium {}", team, stadium);
    // The team and stadium go out as two lines of text, set before the wait so they are in place
    // when the first joiner calls.
    server.set_about(zvk_net::wire::Bytes(about.begin(), about.end()));
    const std::uint16_t port = server.port();
    status(fmt::format("hosting {}", port));
    say(fmt::format("hosting {} at {} on UDP port {}", team, stadium, port));

    const std::optional<Address> lan = zvk_net::lan_ipv4();
    if (lan) status(fmt::format("address {}:{}", lan->ip_text(), port));
    // The IPv6 address is announced only when the machine has a global one and the server takes
    // IPv6 as well.
    if (const auto v6 = zvk_net::global_ipv6(); v6 && server.ipv6())
        status(fmt::format("address6 [{}]:{}", v6->ip_text(), port));

    std::optional<zvk_net::upnp::Forwarded> mapping;
    // Forwarding needs the machine's LAN address as its target, so without one the router isn't
    // asked.
    if (!args.no_upnp && lan) {
        auto forwarded = zvk_net::upnp::forward(*lan, port, upnp_limit);
        if (!forwarded) {
            status(fmt::format("upnp-failed {}", forwarded.error()));
            say(fmt::format("UPnP: {}", forwarded.error()));
        } else {
            mapping.emplace(std::move(*forwarded));
            const std::string external =
                mapping->external() ? fmt::format("{}:{}", mapping->external()->ip_text(), port) : std::string();
            status(fmt::format("upnp {}", external));
            say(fmt::format("the router forwards UDP port {} ({})", port, external));
        }
    }

    const zvk_net::stun::Answer probe = server.public_address(probe_limit);
    if (probe.address) {
        Address shown = *probe.address;
        // With a forwarding in place, others must use the forwarded port, not the one the probe
        // happened to see: a probe that saw 61234 is announced as 20030 when 20030 is forwarded.
        if (mapping) shown.set_port(port);
        status(public_line(shown, probe.symmetric));
    }

    auto [sender, receiver] = zvk_core::channel<PunchMessage>(64);
    const bool from_launcher = std::getenv("ZVK_FROM_LAUNCHER") != nullptr;
    // Detached because the thread blocks on standard input and could not be joined until that
    // input ends. It owns the sender, so it doesn't depend on this function's locals.
    std::thread(punch_requests, std::move(sender), from_launcher).detach();

    const auto steady = zvk_net::steady_clock();
    std::vector<PendingLet> lets;
    std::optional<zvk_net::session::Joiner> joiner;
    // Each round takes in all waiting punch lines, drops expired addresses, punches the rest and
    // then polls for up to 250 ms. The addresses are therefore punched about four times a second,
    // or sooner after an event.
    while (!joiner) {
        while (true) {
            // Two layers of empty: no outer value means nothing is waiting, while a message with
            // no address is the notice that the launcher is gone.
            auto got = receiver.try_receive();
            if (!got) break;
            if (!*got) {
                say("the launcher closed while waiting for a joiner");
                std::exit(0);
            }
            status(fmt::format("letting-in {}", (*got)->text()));
            lets.push_back({**got, steady->now() + let_in_for});
        }
        const zvk_net::Instant now = steady->now();
        // An address is dropped at its exact deadline too, since it stays only while now is before
        // it.
        std::erase_if(lets, [&](const PendingLet& let) { return !(now < let.deadline); });
        for (const PendingLet& let : lets) server.punch(let.to);
        auto event = server.poll(250ms);
        if (!event) return refused(event.error().text());
        if (!*event) continue;
        // A joiner with another version doesn't end the wait; it is reported and the host goes on
        // listening.
        if (const auto* other = std::get_if<zvk_net::session::OtherBuild>(&**event)) {
            status(fmt::format("other-build {} {}", other->from.text(), other->version));
            say(fmt::format("{} plays version {}, this is {}: turned away", other->from.text(), other->version,
                            version));
            continue;
        }
        joiner = std::get<zvk_net::session::Joined>(**event).joiner;
        status(fmt::format("joined {}", joiner->from.text()));
    }
    { auto gone = std::move(receiver); }  // later punch lines are not taken

    // The third word wins. Without it the choice is France for a host playing England and England
    // for any other host, so the fallback differs from the host's own team.
    const std::string default_opponent =
        args.words.size() > 2 ? args.words[2] : std::string(team == "England" ? "France" : "England");
    std::optional<std::string> opponent;
    const std::string_view asked(reinterpret_cast<const char*>(joiner->request.data()), joiner->request.size());
    // The request comes from the other machine, so it is checked as UTF-8 before it is used as a
    // name. An unknown team, or the host's own, is passed over in favour of the default.
    if (!first_bad_utf8(asked))
        if (auto folder = folder_of(vfs, asked); folder && *folder != team) opponent = folder;
    if (!opponent) {
        opponent = folder_of(vfs, default_opponent);
        if (!opponent)
            return refused(fmt::format("no team folder teams/{}", zvk_core::trim_white_space(default_opponent)));
    }

    // The host alone decides these values, and the order of teams follows the seats: host first,
    // joiner second. Momentum comes from the host's settings as 15 or 0 and travels with the rest,
    // so the joiner's own setting plays no part.
    Setup setup;
    setup.teams = {team, *opponent};
    setup.stadium = stadium;
    setup.momentum = zvk_settings::Settings::load().gameplay.momentum ? 15.0 : 0.0;
    setup.seed = clock_seed();
    say(fmt::format("{} against {} at {} (seed {})", team, *opponent, stadium, setup.seed));

    const std::string text = setup.to_text();
    // The server is moved into the welcome and must not be used after this line; the session goes
    // on in the value returned.
    auto welcomed = zvk_net::session::Host::welcome(std::move(server), *joiner,
                                                    zvk_net::wire::Bytes(text.begin(), text.end()));
    if (!welcomed) return refused(welcomed.error().text());

    auto built = build(args, vfs, setup);
    if (!built) return tl::make_unexpected(std::move(built.error()));
    auto& [match_setup, match] = *built;
    zvk_sim::text::NumberMemo memo;
    // Taken before the match is moved into run, so it describes the state both sides start from.
    const std::uint64_t checksum = match.checksum(memo);
    Online runner = Online::create(0, Pending{HostPending{std::move(*welcomed), args.delay, checksum}});
    return run(args, vfs, std::move(match_setup), std::move(match), runner);
}

// The mirror of host: nothing about the match is chosen here except the wanted team, and even that
// is only a request. The match is built from the set-up the host sends back.
zvk_core::Result<void, std::string> join(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    if (args.words.size() < 2) return refused("join: the host's address");
    const std::string& address = args.words[1];
    status(fmt::format("joining {}", address));
    auto bound = zvk_net::session::Joining::bind(address, default_port);
    if (!bound) return refused(bound.error().text());
    zvk_net::session::Joining joining = std::move(*bound);

    // A host on this same machine is reached without leaving it, so the public address would be of
    // no use and the wait for the probe is saved.
    if (!loopback(joining.host)) {
        const zvk_net::stun::Answer probe = joining.public_address(probe_limit);
        if (probe.address) status(public_line(*probe.address, probe.symmetric));
    }

    // May be empty when no team was given; the host then uses its default opponent.
    const std::string team = word(args, 2);
    auto bytes = joining.hello(version, zvk_net::wire::Bytes(team.begin(), team.end()), hello_limit);
    if (!bytes) return refused(bytes.error().text());
    auto setup = Setup::from_bytes(*bytes);
    if (!setup) return refused(fmt::format("the host's setup: {}", setup.error()));

    status(fmt::format("connected {}", joining.host.text()));
    say(fmt::format("{} against {} at {}", setup->teams[0], setup->teams[1], setup->stadium));
    // The teams and the stadium are checked before build, so the error can name the one that these
    // files lack.
    for (const std::string& name : setup->teams)
        if (!folder_of(vfs, name)) return refused(fmt::format("the host's team {} is not in this game's files", name));
    if (auto checked = check_stadium(vfs, setup->stadium); !checked) return refused(checked.error());

    auto built = build(args, vfs, *setup);
    if (!built) return tl::make_unexpected(std::move(built.error()));
    auto& [match_setup, match] = *built;
    zvk_sim::text::NumberMemo memo;
    const std::uint64_t checksum = match.checksum(memo);
    Online runner = Online::create(1, Pending{JoinPending{std::move(joining), checksum}});
    return run(args, vfs, std::move(match_setup), std::move(match), runner);
}

}  // namespace

void online(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    const std::string first = word(args, 0);
    // Starts out as success, so fail is called only when host or join returned an error.
    zvk_core::Result<void, std::string> played;
    if (first == "host") played = host(args, vfs);
    else if (first == "join") played = join(args, vfs);
    else usage();
    if (!played) fail(played.error());
}

zvk_core::Result<Hosting, std::string> hosting(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    const std::string team_word = args.words.size() > 1 ? args.words[1] : std::string("England");
    auto team = folder_of(vfs, team_word);
    if (!team) return tl::make_unexpected(fmt::format("no team folder teams/{}", team_word));
    std::string stadium = zvk_core::ascii_lower(args.stadium.value_or("england"));
    if (!stadium_exists(vfs, stadium)) return tl::make_unexpected(fmt::format("no stadium folder stadium/{}", stadium));
    return Hosting{std::move(*team), std::move(stadium)};
}

// A last line without a line feed still counts, and so does an empty line: the result is false
// only if not one character was read. From a line of 1030 characters the first 1024 are kept.
bool read_line(std::istream& in, std::string& line) {
    line.clear();
    bool any = false;
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        any = true;
        if (c == '\n') return true;
        // The rest of an overlong line is read and dropped.
        if (line.size() < max_punch_line) line += static_cast<char>(c);
    }
    return any;
}

std::optional<zvk_core::Result<Address, std::string>> punch_line(std::string_view line) {
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = zvk_core::trim_white_space(line);
    // Trimming has already removed trailing spaces, so "punch" with no address lacks the space
    // looked for here and is ignored like any other line.
    if (!line.starts_with("punch ")) return std::nullopt;
    auto address = zvk_net::session::resolve(line.substr(6), default_port);
    if (!address) return zvk_core::Result<Address, std::string>(tl::make_unexpected(address.error().text()));
    return zvk_core::Result<Address, std::string>(*address);
}

// Runs on its own thread because both reading and resolving an address may block, and the host has
// to keep polling meanwhile. A line that fails to resolve is reported and the reading goes on.
void punch_requests(zvk_core::Sender<PunchMessage> sender, bool from_launcher) {
    std::string line;
    while (read_line(std::cin, line)) {
        auto punch = punch_line(line);
        if (!punch) continue;
        if (!*punch) {
            status(fmt::format("letting-in-failed {}", punch->error()));
            continue;
        }
        // Once a joiner is in, nobody takes these any more.
        (void)sender.send(PunchMessage(**punch));
    }
    // Without a launcher, the end of standard input means nothing, and a host started by hand
    // keeps waiting.
    if (from_launcher) (void)sender.send(PunchMessage());
}

// Both machines must come out with the same match, so whatever shapes its state is taken from the
// agreed set-up or fixed here. The changes after start must stay the same on both sides, or the
// checksums differ.
zvk_core::Result<std::pair<play::Setup, zvk_sim::world::Match>, std::string> build(const Args& args,
                                                                                   const zvk_assets::vfs::Vfs& vfs,
                                                                                   const Setup& setup) {
    play::Setup match_setup = play::Setup::create(args, vfs, setup.teams, setup.stadium);
    auto started = match_setup.spec.start(vfs, setup.seed);
    if (!started) return tl::make_unexpected(std::move(started.error()));
    zvk_sim::world::Match match = std::move(*started);
    for (std::size_t move = 0; move < 3; ++move) match.power_bar.unlocked[move] = true;
    match.momentum = setup.momentum;
    // Both teams are made human, as each seat steers one of them.
    for (zvk_sim::world::Team& team : match.teams) sim::make_human(team);
    return std::pair{std::move(match_setup), std::move(match)};
}

zvk_core::Result<void, std::string> run(const Args& args, const zvk_assets::vfs::Vfs& vfs, play::Setup setup,
                                        zvk_sim::world::Match match, Online& online) {
    // An output path selects the run without a window, which works on the match in place and has
    // no need of the windowed set-up.
    if (args.out) return headless(args, online, match);
    return play::run(args, vfs, std::move(setup), std::move(match), &online);
}

}  // namespace zvk_game::online
