// The online match's pieces in process: the set-up record, the input
// record, the status text, the scripted player's list, and two runners
// playing each other over loopback sockets on a clock the test moves.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>

#include "testing/manual_clock.hpp"
#include "testing/match_console.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/online/command.hpp"
#include "zvk_game/online/headless.hpp"
#include "zvk_game/online/record.hpp"
#include "zvk_game/online/runner.hpp"
#include "zvk_game/online/setup.hpp"
#include "zvk_game/online/status.hpp"
#include "zvk_sim/fmath.hpp"

namespace zvk_game::online {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(OnlineSetup, ReadsWhatItWritesSkipsUnknownFieldsAndRefusesBadOnes) {
    const online::Setup setup{{"England", "France"}, "england", 1234567, 15.0};
    const std::string text = setup.to_text();
    // The exact text is pinned, not just the round trip, because it is what one program sends to
    // the other.
    EXPECT_EQ(text, R"((teams:("England","France"),stadium:"england",seed:1234567,momentum:15.0))");
    EXPECT_EQ(online::Setup::from_bytes(bytes(text)), setup);
    EXPECT_EQ(online::Setup::from_bytes(bytes(R"((teams:("A","B"),stadium:"x",seed:3,momentum:0.0,later:[1,2]))"))->seed, 3u);

    struct Case {
        std::string text;
        std::string error;
    };
    for (const Case& c : {
             Case{R"((teams:("A","B"),stadium:"x",seed:3))", "missing field `momentum`"},
             Case{R"((teams:("A","B"),stadium:"x",seed:3,momentum:NaN))", "momentum is not a finite number"},
             Case{R"((teams:("A","B"),stadium:"x",seed:3,momentum:inf))", "momentum is not a finite number"},
             Case{R"((teams:("A"),stadium:"x",seed:3,momentum:0.0))", "pair"},
             Case{R"((teams:("A","B"),stadium:"x",seed:-3,momentum:0.0))", "u32"},
             Case{"(teams:", "1:"},
             Case{"\xff", "invalid UTF-8 at byte 0"},
         }) {
        auto read = online::Setup::from_bytes(bytes(c.text));
        ASSERT_FALSE(read) << c.text;
        // Parts of the messages are enough here: the field, the type or the position at fault.
        EXPECT_NE(read.error().find(c.error), std::string::npos) << c.text << " gave " << read.error();
    }
}

TEST(OnlineSetup, TheClockSeedIsNeverZero) {
    // With both numbers 0 the formula gives 0, which is replaced by 1.
    EXPECT_EQ(seed_from_clock(0, 0), 1u);
    // rotl(s, 16) ^ (s * 10^9 + n), wrapping.
    const std::uint64_t s = 1'700'000'000;
    // 1,700,000,000 is below 2^32, so the cast keeps it whole. The product below does not fit and
    // wraps, as unsigned arithmetic is defined to do.
    const auto s32 = static_cast<std::uint32_t>(s);
    EXPECT_EQ(seed_from_clock(s, 5), ((s32 << 16) | (s32 >> 16)) ^ (s32 * 1'000'000'000u + 5u));
    // A time whose two halves cancel out.
    EXPECT_EQ(seed_from_clock(0, 0), 1u);
}

TEST(OnlineRecord, RoundTripsAndHoldsWireNumbersToTheSimulationsRange) {
    Record r;
    r.pause = true;
    // The numbers sent are binary fractions, so they survive even a narrower float exactly and the
    // records can be compared with ==. The 9.0 is there to show that the middle component is left
    // out.
    r.input.stick = {0.5, 9.0, -0.25};
    r.input.raw = {-1.0, 0, 1.0};
    r.input.shoot_pressed = r.input.uber_pressed = r.input.combo_right_held = true;
    r.pad.stick = {0.75, -0.5};
    r.pad.grab_held = true;
    const RecordBytes packed = pack(r);
    EXPECT_EQ(packed[0], 1);
    EXPECT_EQ(packed[26] & 0x80, 0);  // bit 15 stays clear
    Record back = unpack(packed);
    r.input.stick[1] = 0;  // the vertical is not sent
    EXPECT_EQ(back, r);

    Record wild;
    wild.input.stick = {std::nan(""), 0, 1e30};
    wild.input.stick2 = {-std::numeric_limits<double>::infinity(), 0, -1e30};
    wild.input.raw = {std::numeric_limits<double>::infinity(), 0, 1.5};
    wild.pad.stick = {std::nan(""), -7};
    const Record read = unpack(pack(wild));
    // Two rules apply on reading: a number that is not finite becomes 0, and a finite one is held
    // to -2 to 2. So NaN gives 0, infinity gives 0 and not 2, 1e30 gives 2, and 1.5 passes
    // unchanged.
    EXPECT_EQ(read.input.stick, (zvk_sim::Vec3{0, 0, 2}));
    EXPECT_EQ(read.input.stick2, (zvk_sim::Vec3{0, 0, -2}));
    EXPECT_EQ(read.input.raw, (zvk_sim::Vec3{0, 0, 1.5}));
    EXPECT_EQ(read.pad.stick, (std::array<double, 2>{0, -2}));

    // Any other length is no input at all.
    std::vector<std::uint8_t> short_record(packed.begin(), packed.end() - 1);
    EXPECT_EQ(unpack(short_record), Record{});
    EXPECT_EQ(unpack({}), Record{});
}

TEST(OnlineStatus, OutsideTextStaysOnOneLineOfAtMost512Bytes) {
    // Each control character becomes one blank. The three blanks before the x come from the
    // carriage return, the 0x7f and the two bytes c2 85, which are a single character in UTF-8.
    EXPECT_EQ(one_line("bye\n@online joined 1.2.3.4\r\x7f\xc2\x85x"), "bye @online joined 1.2.3.4   x");
    // Cut at a character boundary: "é" is two bytes.
    std::string long_text(511, 'a');
    // The text is now 513 bytes. A cut at 512 would keep the first half of the last character, so
    // the whole character goes and 511 bytes remain.
    long_text += "\xc3\xa9";
    EXPECT_EQ(one_line(long_text), std::string(511, 'a'));
    EXPECT_EQ(one_line(std::string(600, 'b')).size(), 512u);
}

TEST(OnlineHeadless, PauseListTicksAndPunchLines) {
    EXPECT_EQ(pause_list("120, 240,x"), (std::vector<std::uint32_t>{120, 240}));
    // The empty piece, the value one above the largest u32 and the negative one are dropped, while
    // blanks around a number do no harm.
    EXPECT_EQ(pause_list("+7,,4294967296,-1, 4294967295 "), (std::vector<std::uint32_t>{7, 4294967295u}));
    EXPECT_EQ(pause_list(""), std::vector<std::uint32_t>{});
    // One bad byte empties the whole list, even though the 120 before it would read.
    EXPECT_EQ(pause_list("120,\xff"), std::vector<std::uint32_t>{});
    EXPECT_EQ(target_ticks(0), 1440u);
    EXPECT_EQ(target_ticks(-3), 1440u);
    // NaN fails every comparison, so it is not above 0 and takes the default of 1440 ticks, a
    // minute at 24 a second.
    EXPECT_EQ(target_ticks(std::nan("")), 1440u);
    EXPECT_EQ(target_ticks(20), 480u);
    // Too large a product stops at the largest u32 and does not wrap to a short match.
    EXPECT_EQ(target_ticks(1e300), 4294967295u);

    EXPECT_FALSE(punch_line("hello"));
    // The answer has two layers: the outer one is empty when the line is no punch request, and the
    // inner one holds the address or the error of reading it. That is why "hello" and "punch [zz"
    // fail differently.
    auto ok = punch_line("  punch 127.0.0.1:4000 \r\n");
    ASSERT_TRUE(ok && *ok);
    EXPECT_EQ((*ok)->text(), "127.0.0.1:4000");
    auto plain = punch_line("punch 10.0.0.1");
    ASSERT_TRUE(plain && *plain);
    EXPECT_EQ((*plain)->port(), default_port);
    std::istringstream in("punch 1.2.3.4\r\n" + std::string(5000, 'x') + "\nlast");
    std::string line;
    ASSERT_TRUE(read_line(in, line));
    EXPECT_EQ(line, "punch 1.2.3.4\r");
    ASSERT_TRUE(read_line(in, line));
    // An overlong line is cut to the limit and its remainder is read and dropped. If the remainder
    // stayed, the next call would return more x's in place of "last".
    EXPECT_EQ(line.size(), max_punch_line);
    ASSERT_TRUE(read_line(in, line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(read_line(in, line));

    auto bad = punch_line("punch [zz");
    ASSERT_TRUE(bad);
    EXPECT_FALSE(*bad);
}

// A punch line may name port 0: it is an address to let in like any other.
// Only the end of input under the launcher says that the launcher is gone.
TEST(OnlineHeadless, OnlyTheEndOfTheLaunchersInputEndsHosting) {
    for (const bool from_launcher : {false, true}) {
        std::istringstream in("punch 127.0.0.1:0\n");
        // punch_requests reads std::cin, so its buffer is swapped for the test's text. It is put
        // back before the first ASSERT, because a failed ASSERT returns and would leave std::cin
        // pointing at a destroyed stream.
        std::streambuf* const was = std::cin.rdbuf(in.rdbuf());
        auto [sender, receiver] = zvk_core::channel<PunchMessage>(8);
        punch_requests(std::move(sender), from_launcher);
        std::cin.rdbuf(was);
        const auto first = receiver.try_receive();
        ASSERT_TRUE(first && *first) << from_launcher;
        EXPECT_EQ((*first)->text(), "127.0.0.1:0");
        const auto second = receiver.try_receive();
        // Without the launcher the end of input sends nothing, so just the address arrives. With
        // it a second message follows, which holds no address and stands for the end.
        EXPECT_EQ(second.has_value(), from_launcher);
        if (second) {
            EXPECT_FALSE(*second);
        }
    }
}

// The stick's angle is (2π × k) / 240 + jitter / 400 with k the frame in
// the turn, in that order, to the bit.
TEST(OnlineHeadless, TheScriptedPlayersAngleIsWorkedOutInItsOrder) {
    Bot bot = Bot::for_seat(0);
    for (std::uint32_t delay = 0; delay < 10; ++delay) {
        for (std::uint32_t f = 0; f < 2400; ++f) {
            // Worked out before next() is called, because that call moves the state on. The jitter
            // comes from the first number drawn in a frame.
            const std::uint32_t drawn = bot.state * 1103515245u + 12345u;
            // The delay shifts the frame before the turn is taken: delay 2 and frame 300 give 302,
            // and so k = 62.
            const double k = static_cast<double>((delay + f) % 240);
            const double theta = (2 * std::numbers::pi * k) / 240 + ((drawn >> 8) % 100) / 400.0;
            const Record r = bot.next(delay, f);
            // The bits are compared because == would accept 0 for -0, and the order of the
            // operations in the angle can change the last bit. Both stick components are checked
            // this way.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(r.input.stick[0]),
                      std::bit_cast<std::uint64_t>(zvk_sim::fmath::cos(theta))) << delay << " " << f;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(r.input.stick[2]),
                      std::bit_cast<std::uint64_t>(zvk_sim::fmath::sin(theta))) << delay << " " << f;
        }
    }
}

TEST(OnlineHeadless, TheScriptedPlayerIsTheSameOnEveryMachineAndStaysHonest) {
    Bot a = Bot::for_seat(1), b = Bot::for_seat(1), other = Bot::for_seat(0);
    bool differs = false;
    for (std::uint32_t f = 0; f < 500; ++f) {
        const Record ra = a.next(2, f), rb = b.next(2, f), ro = other.next(2, f);
        EXPECT_EQ(pack(ra), pack(rb));
        // Gathered over all the frames, since two seats may well agree on a single one.
        differs = differs || pack(ra) != pack(ro);
        // Each component of a stick lies within -1 to 1, so no honest stick is longer than the
        // diagonal, the square root of 2.
        EXPECT_LE(std::hypot(ra.input.stick[0], ra.input.stick[2]), std::sqrt(2.0));
        EXPECT_FALSE(ra.input.combo_left_pressed || ra.input.special || ra.input.dodge_pressed);
    }
    EXPECT_TRUE(differs);
}

// Two runners, host and joiner, on loopback sockets and one hand-set clock.
class Runners : public ::testing::Test {
protected:
    // Declared before the sides, whose initialisers use it. Both runners and both sessions share
    // this clock, so waits and time limits follow what the test sets and not the machine's speed.
    std::shared_ptr<zvk_testing::ManualClock> clock = std::make_shared<zvk_testing::ManualClock>();
    std::array<Online, 2> sides{Online::create(0, std::nullopt, clock), Online::create(1, std::nullopt, clock)};
    // The same console and the same number 7 on both sides, so the matches start equal and stay so
    // as long as they run the same frames.
    std::array<zvk_sim::world::Match, 2> matches{zvk_sim::world::Match(zvk_testing::match_console(false), 7),
                                                 zvk_sim::world::Match(zvk_testing::match_console(false), 7)};
    std::array<play::Fade, 2> fades;
    std::array<Record, 2> inputs;
    zvk_testing::TempDir dir;

    void SetUp() override {
        auto a = zvk_net::udp::Socket::bind(zvk_net::udp::Address::loopback_v4(0));
        auto b = zvk_net::udp::Socket::bind(zvk_net::udp::Address::loopback_v4(0));
        ASSERT_TRUE(a && b);
        // The addresses are read before the sockets are moved into the sessions. Each session
        // needs the other side's port, which the system chose when it bound port 0.
        const auto at_a = a->local_address().value(), at_b = b->local_address().value();
        sides[0].session.emplace(zvk_net::session::Session::create(
            std::move(*a), at_b, 99, 0, zvk_net::lockstep::Lockstep::create(record_size, 2), clock));
        sides[1].session.emplace(zvk_net::session::Session::create(
            std::move(*b), at_a, 99, 1, zvk_net::lockstep::Lockstep::create(record_size, 2), clock));
        // Logs go to the test's own folder. The log switch is cleared in case the machine running
        // the tests has it set, as two tests check that no file appears.
        setenv("ZVK_LIBRARY", dir.path().c_str(), 1);
        unsetenv("ZVK_ONLINE_LOG");
    }

    // One pass of both sides; the frames each ran.
    std::array<int, 2> pass(std::array<bool, 2> talk = {true, true}) {
        std::array<int, 2> ran{};
        for (std::size_t s = 0; s < 2; ++s) {
            // A side that does not talk is skipped whole: it reads, sends and runs nothing, as if
            // its program had stopped.
            if (!talk[s]) continue;
            Online& o = sides[s];
            // What has arrived is taken in first, as it may complete a frame. A side runs at most
            // one frame in a pass.
            o.poll();
            if (o.wants_input()) o.send_input(inputs[s]);
            if (auto frame = o.take_frame()) {
                o.run(matches[s], fades[s], *frame);
                ++ran[s];
            }
        }
        // The short real sleep gives the loopback datagrams time to arrive, while the shared clock
        // moves by a fixed 5 ms. So 40 passes are 200 ms to the runners.
        std::this_thread::sleep_for(1ms);
        clock->advance(5ms);
        return ran;
    }
};

TEST_F(Runners, BothSeatsPausingOnOneFrameFlipThePauseOnce) {
    for (int i = 0; i < 40; ++i) pass();
    ASSERT_FALSE(sides[0].paused);
    const std::uint32_t before = matches[0].tick;
    // Two requests on one frame have to count as one. Counted singly they would cancel out, and
    // the match would play on.
    sides[0].pause_wanted = sides[1].pause_wanted = true;
    for (int i = 0; i < 40; ++i) pass();
    EXPECT_TRUE(sides[0].paused);
    EXPECT_TRUE(sides[1].paused);
    EXPECT_EQ(sides[0].message(), (Lines{"Paused", "P to play on"}));
    // Paused frames still run, without a step; both logs agree line by line.
    EXPECT_GT(sides[0].log.size(), 60u);
    // The pause travels in an input record, so a few frames sent before it still step the match;
    // hence a small allowance and not equality.
    EXPECT_LE(matches[0].tick, before + 4);
    EXPECT_EQ(matches[0].checksum(), matches[1].checksum());
    // The sides may have run a different number of frames at this moment, so just the part both
    // have is compared.
    const std::size_t n = std::min(sides[0].log.size(), sides[1].log.size());
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(sides[0].log[i], sides[1].log[i]);
    // One seat's toggle unpauses both.
    sides[1].pause_wanted = true;
    for (int i = 0; i < 20; ++i) pass();
    EXPECT_FALSE(sides[0].paused);
    EXPECT_FALSE(sides[1].paused);
    EXPECT_GT(matches[0].tick, before + 4);
}

TEST_F(Runners, ASilentPeerShowsTheWaitAndHowLongNothingWasHeard) {
    for (int i = 0; i < 20; ++i) pass();
    EXPECT_EQ(sides[1].message(), std::nullopt);
    // The host goes quiet: the joiner stalls.
    for (int i = 0; i < 20; ++i) pass({false, true});
    ASSERT_TRUE(sides[1].stalled_since);
    clock->advance(500ms);
    pass({false, true});
    EXPECT_EQ(sides[1].message(), (Lines{"Waiting for the other player...", "the connection is slow"}));
    // The silence now adds up to about 100 + 500 + 5 + 2600 ms, roughly 3.2 s, which the message
    // gives in whole seconds as 3.
    clock->advance(2600ms);
    pass({false, true});
    const auto lines = sides[1].message();
    ASSERT_TRUE(lines);
    EXPECT_EQ((*lines)[1], "nothing heard for 3 s");
}

TEST_F(Runners, OutOfStepWritesTheFrameLogWithoutTheSwitch) {
    for (int i = 0; i < 20; ++i) pass();
    // The joiner's game takes another turn.
    matches[1].ball_pos[0] += 1;
    for (int i = 0; i < 40 && !(sides[0].over_told && sides[1].over_told); ++i) pass();
    // The joiner finds it and says so; the host hears that it left.
    ASSERT_TRUE(sides[1].session->end());
    EXPECT_EQ(sides[1].session->end()->kind, zvk_net::session::End::Kind::OutOfStep);
    EXPECT_EQ(sides[1].message()->at(0).rfind("The two games went out of step (frame ", 0), 0u);
    ASSERT_TRUE(sides[0].session->end());
    EXPECT_EQ(sides[0].session->end()->kind, zvk_net::session::End::Kind::Left);
    // The log is written by the side that found the difference. The host just saw the other player
    // leave, which is no reason to write one.
    EXPECT_FALSE(fs::exists(dir.path() / "logs" / "online-frames-0.txt"));
    const fs::path log1 = dir.path() / "logs" / "online-frames-1.txt";
    ASSERT_TRUE(fs::exists(log1));
    const std::string text = zvk_testing::text_of(log1);
    // The heading is followed by frame 0, so the log reaches back to the start of the match and
    // not just to the frame where it split.
    EXPECT_TRUE(text.starts_with("# frame, team 0's input, team 1's input, paused, checksum after\n0 "));
    EXPECT_TRUE(text.ends_with("\n"));

}

// A session that goes silent is lost, and without ZVK_ONLINE_LOG nothing
// is written.
TEST_F(Runners, ALostSessionWritesNoLogWithoutTheSwitch) {
    for (int i = 0; i < 10; ++i) pass();
    // One jump past the time a session may stay silent. The host does not take part in the next
    // pass, so nothing new from it can reach the joiner.
    clock->advance(11s);
    pass({false, true});
    ASSERT_TRUE(sides[1].session->end());
    EXPECT_EQ(sides[1].session->end()->kind, zvk_net::session::End::Kind::Lost);
    EXPECT_FALSE(fs::exists(dir.path() / "logs" / "online-frames-1.txt"));
    EXPECT_EQ(sides[1].message(), (Lines{"The connection to the other player was lost.", "Escape to leave"}));
}

}  // namespace
}  // namespace zvk_game::online
