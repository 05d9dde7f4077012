// One online frame on both machines, as every tick of an online match runs
// it: the host's and the joiner's runner on loopback sockets, each with
// the match of the synthetic game data, sending its record, reading both
// records back, stepping the match, taking its checksum with the kept memo
// and telling the session.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "testing/game_data/game_data.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_game/online/command.hpp"
#include "zvk_game/online/headless.hpp"
#include "zvk_game/online/runner.hpp"

namespace {

using namespace zvk_game::online;

// Both machines live in this one thread, so the loop takes turns between them, and a round ends
// when each has run exactly one frame. A step of the setup that fails skips the benchmark before
// anything is timed.
void BM_OnlineFrameOnBothMachines(benchmark::State& state) {
    zvk_testing::TempDir dir;
    if (!zvk_testing::game_data::write_all(dir.path() / "data")) {
        state.SkipWithError("no game data");
        return;
    }
    auto vfs = zvk_assets::vfs::Vfs::open(dir.path() / "data");
    if (!vfs) {
        state.SkipWithError("the game data does not open");
        return;
    }
    zvk_game::Args args;
    args.data = dir.path() / "data";
    const Setup setup{{"England", "France"}, "england", 2024, 15.0};
    // Two separate matches from the same setup. They have to start equal, as each is stepped on
    // its own and their checksums are compared at the end.
    auto first = build(args, *vfs, setup), second = build(args, *vfs, setup);
    if (!first || !second) {
        state.SkipWithError("the match does not start");
        return;
    }
    std::array<zvk_sim::world::Match, 2> matches{std::move(first->second), std::move(second->second)};

    auto a = zvk_net::udp::Socket::bind(zvk_net::udp::Address::loopback_v4(0));
    auto b = zvk_net::udp::Socket::bind(zvk_net::udp::Address::loopback_v4(0));
    if (!a || !b) {
        state.SkipWithError("no loopback sockets");
        return;
    }
    // Binding to port 0 lets the system pick a free port, so the real addresses are known only
    // now. They must be read before the sockets are moved into the sessions, each of which is
    // given the other's address.
    const auto at_a = a->local_address().value(), at_b = b->local_address().value();
    std::array<Online, 2> sides{Online::create(0, std::nullopt), Online::create(1, std::nullopt)};
    const auto clock = zvk_net::steady_clock();
    sides[0].session.emplace(zvk_net::session::Session::create(
        std::move(*a), at_b, 5, 0, zvk_net::lockstep::Lockstep::create(record_size, 2), clock));
    sides[1].session.emplace(zvk_net::session::Session::create(
        std::move(*b), at_a, 5, 1, zvk_net::lockstep::Lockstep::create(record_size, 2), clock));
    std::array<Bot, 2> bots{Bot::for_seat(0), Bot::for_seat(1)};
    std::array<zvk_game::play::Fade, 2> fades;

    std::uint64_t waits = 0;
    for (auto _ : state) {
        // Cleared each round. A side that has run its frame sits out until the other has too, so
        // neither gets more than one frame ahead.
        std::array<bool, 2> ran{};
        while (!(ran[0] && ran[1])) {
            for (std::size_t s = 0; s < 2; ++s) {
                if (ran[s]) continue;
                Online& o = sides[s];
                o.poll();
                // The side's own record goes out before it asks for a frame, as a frame needs the
                // records of both.
                if (o.wants_input()) o.send_input(bots[s].next(o.session->delay(), o.session->lockstep().ran()));
                if (auto frame = o.take_frame()) {
                    o.run(matches[s], fades[s], *frame);
                    ran[s] = true;
                } else {
                    // No frame was ready: the side tries again after the other has had its turn.
                    // The counter reports these turns as an average per round.
                    ++waits;
                }
            }
            // Without this check, a session that has ended could leave the inner loop waiting for
            // a frame that never comes.
            if (sides[0].session->end() || sides[1].session->end()) {
                state.SkipWithError("the session ended");
                return;
            }
        }
    }
    // A fast run in which the two matches drifted apart is reported as an error.
    if (matches[0].checksum() != matches[1].checksum()) state.SkipWithError("the two matches differ");
    state.counters["waits"] = benchmark::Counter(static_cast<double>(waits), benchmark::Counter::kAvgIterations);
    state.SetLabel("goal: under 2 ms for both machines' frames (a tick is 41.7 ms)");
}
BENCHMARK(BM_OnlineFrameOnBothMachines)->Unit(benchmark::kMillisecond)->Iterations(2000);

}  // namespace
