// The network's work per tick at its largest: a full Frames datagram of 31
// frames of 36 bytes encoded, decoded and taken by the lockstep, which
// then runs those ticks.

#include <benchmark/benchmark.h>

#include "zvk_net/lockstep.hpp"
#include "zvk_net/wire.hpp"

namespace {

using namespace zvk_net;

void BM_FullFramesDatagram(benchmark::State& state) {
    auto lock = lockstep::Lockstep::create(36, 3);
    const std::vector<std::uint8_t> frame(36, 7);
    // A full checksum history, so that the comparison walks all of it.
    for (int t = 0; t < 300; ++t) {
        wire::Frames f;
        f.first = lock.ran();
        f.frame_len = 36;
        f.frames = frame;
        lock.receive(f);
        lock.push_input(frame);
        lock.advance(static_cast<std::uint64_t>(t));
    }
    wire::Frames m;
    m.frame_len = 36;
    for (int i = 0; i < 31; ++i) m.frames.insert(m.frames.end(), frame.begin(), frame.end());
    m.echo = wire::Echo{1, 2};
    wire::Bytes out;
    for (auto _ : state) {
        m.first = static_cast<std::uint32_t>(lock.remote_end());
        m.ack = static_cast<std::uint32_t>(lock.local_end());
        m.ran = lock.ran();
        m.checksum = wire::TickChecksum{lock.ran() - 1, lock.ran() - 1};
        out.clear();
        wire::encode_into(out, 9, m);
        auto decoded = wire::decode(out);
        if (!decoded) {
            state.SkipWithError("does not decode");
            return;
        }
        lock.receive(std::get<wire::Frames>(decoded->message));
        for (int i = 0; i < 31; ++i) {
            lock.push_input(frame);
            lock.advance(lock.ran());
        }
        benchmark::DoNotOptimize(lock.remote_end());
    }
    if (out.size() != 49 + 31 * 36 || lock.out_of_step()) state.SkipWithError("not a full datagram");
    state.SetLabel("goal: under 10 us for encode, decode and receive");
}
BENCHMARK(BM_FullFramesDatagram)->Unit(benchmark::kMicrosecond);

}  // namespace
