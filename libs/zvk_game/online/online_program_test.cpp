// The online command run as the launcher or a player runs it: two
// programs on loopback, and one program against a scripted host.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "testing/exec_words.hpp"
#include "testing/game_data/game_data.hpp"
#include "testing/online_peer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_game/online/command.hpp"
#include "zvk_game/online/record.hpp"
#include "zvk_game/online/runner.hpp"
#include "zvk_game/online/setup.hpp"

namespace zvk_game::online {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Words = std::vector<std::string>;
using Env = std::map<std::string, std::string>;
using Steady = std::chrono::steady_clock;

// One run of the program, its streams in files.
class Child {
public:
    // The child gets a new environment, made of `env` and a few variables copied from the test's
    // own, so nothing else set on the machine can change a result. The name picks the stream
    // files, NAME.out and NAME.err; a later child of the same name in the same folder writes over
    // them.
    Child(const fs::path& folder, const std::string& name, const Words& words, const Env& env) {
        out_ = folder / (name + ".out");
        err_ = folder / (name + ".err");
        Env all = env;
        // The copied values go in last, so they win over an entry of the same name in `env`. A
        // variable the test process does not have adds nothing.
        for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "PATH"})
            if (const char* value = std::getenv(keep)) all[keep] = value;
        zvk_testing::ExecWords envp(zvk_testing::ExecWords::environment(all));
        std::vector<std::string> argv_text = {ZVK_GAME_PROGRAM};
        argv_text.insert(argv_text.end(), words.begin(), words.end());
        zvk_testing::ExecWords argv(std::move(argv_text));

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input at its end at once, as from a closed pipe.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // O_TRUNC matters where a test starts several children under one name: without it the tail
        // of a longer earlier output could remain and satisfy a later search.
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // No group is named in the attributes, so the default of 0 puts the child in a new process
        // group of its own. An interrupt typed at the test's terminal then does not go to the
        // child as well.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // posix_spawn returns its error number and leaves the pid unspecified on failure, so pid_
        // goes back to 0, which the other methods take as "no child". The EXPECT below does not
        // stop the test; a later wait() then gives -1.
        if (posix_spawn(&pid_, argv.pointers[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        EXPECT_NE(pid_, 0) << "cannot start " << argv.pointers[0];
    }
    // A copy would hold the same pid, and its destructor would kill and reap a second time. A
    // function can still return a Child built in the return statement, as join() does, because
    // C++17 constructs it directly in the caller.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // Covers a test that leaves early through a failed ASSERT. SIGKILL cannot be caught, so the
    // blocking waitpid after it comes back, and it also clears the zombie. After wait() nothing is
    // left to do, as that has set pid_ to 0.
    ~Child() {
        if (pid_ == 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

    // The exit status, or -1 when it was still running at `limit` (then
    // it is ended).
    int wait(zvk_net::Duration limit) {
        // The child's state is asked for before the time is checked, so a child that has ended
        // counts as ended even when the limit has just passed. Death by a signal also gives -1,
        // which keeps a crash apart from every exit status, 0 to 255.
        const auto until = Steady::now() + limit;
        while (pid_ != 0) {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                // Once reaped, the pid may be given to another process, so it is forgotten here;
                // otherwise the destructor could send its SIGKILL to a stranger.
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (Steady::now() > until) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                pid_ = 0;
                return -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
    bool running() {
        return pid_ != 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
    }
    // Reads the file afresh at each call, so it also works while the child runs and then gives
    // what has been written so far.
    std::string out() const { return zvk_testing::text_of(out_); }
    std::string err() const { return zvk_testing::text_of(err_); }

private:
    pid_t pid_ = 0;
    fs::path out_, err_;
};

// A newline at the end of the text adds no empty last line: "a\nb\n" gives a and b. Empty text
// gives no lines at all.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The result file's fields by name.
std::map<std::string, std::string> fields(const fs::path& path) {
    std::map<std::string, std::string> out;
    for (const std::string& line : lines_of(zvk_testing::text_of(path))) {
        const auto blank = line.find(' ');
        // Splits at the first blank, so a value may hold blanks itself: "end the other player
        // left" gives the field end with all the rest as its value. Lines without a blank are
        // passed over, and a repeated name keeps its last value.
        if (blank != std::string::npos) out[line.substr(0, blank)] = line.substr(blank + 1);
    }
    return out;
}

// Takes two digits at a time: "01ff" gives 1 and 255. An odd last digit is dropped, and a pair
// such as "zz" makes stoul throw, which fails the test.
std::vector<std::uint8_t> from_hex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The game data is shared by a whole suite, while each test has a fresh `dir` for its home,
// library, settings and results. The frame logs are named by seat, so two tests sharing a library
// would mix up their logs.
class OnlineProgram : public ::testing::Test {
protected:
    static inline std::unique_ptr<zvk_testing::TempDir> data_dir;
    zvk_testing::TempDir dir;

    // The derived fixture inherits these static functions and the pointer, so googletest runs them
    // again for its suite, and the data is written anew after the first suite's reset.
    static void SetUpTestSuite() {
        data_dir = std::make_unique<zvk_testing::TempDir>();
        ASSERT_TRUE(zvk_testing::game_data::write_all(data_dir->path() / "data"));
    }
    static void TearDownTestSuite() { data_dir.reset(); }
    static fs::path data() { return data_dir->path() / "data"; }

    Env env(const Env& extra = {}) const {
        Env out = {
            {"HOME", (dir.path() / "home").string()},
            {"ZVK_LIBRARY", (dir.path() / "library").string()},
            {"ZVK_SETTINGS", (dir.path() / "settings.ron").string()},
            {"ZVK_STUN_SERVERS", ""},
        };
        // A test's extras replace a default of the same name, and other names are added.
        for (const auto& [key, value] : extra) out[key] = value;
        return out;
    }
    Words words(Words rest) const {
        Words out = {"--data", data().string(), "online"};
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    }
    // Waits for the host's "hosting PORT" line.
    static std::string port_of(Child& host) {
        // A host started with --port 0 gets a free port from the system, so the test has to learn
        // it from the child's output. The prefix is 16 characters long: "@online hosting 4000"
        // gives "4000". After 20 s without such a line the result is empty, which the callers
        // assert against.
        const auto until = Steady::now() + 20s;
        while (Steady::now() < until) {
            for (const std::string& line : lines_of(host.out()))
                if (line.starts_with("@online hosting ")) return line.substr(16);
            std::this_thread::sleep_for(20ms);
        }
        return "";
    }
};

// Position of each wanted line's first occurrence, in order.
bool in_order(const std::vector<std::string>& lines, const std::vector<std::string>& starts) {
    // `at` moves past each line it finds, so one line cannot serve two wanted starts, and other
    // lines may stand between them. For lines a, x, b the starts {a, b} are in order and {b, a}
    // are not.
    std::size_t at = 0;
    for (const std::string& start : starts) {
        while (at < lines.size() && !lines[at].starts_with(start)) ++at;
        if (at == lines.size()) return false;
        ++at;
    }
    return true;
}

TEST_F(OnlineProgram, TwoProgramsPlayOneMatchOnLoopbackAndAgree) {
    // The host alone is given a pause list. The equal frame counts and logs below therefore also
    // show that a pause asked for in one seat reaches the other game.
    Child host(dir.path(), "host",
               words({"host", "--port", "0", "--no-upnp", "--time", "20", "--out", (dir.path() / "host.txt").string()}),
               env({{"ZVK_ONLINE_LOG", "1"}, {"ZVK_BOT_PAUSE", "120,240"}}));
    const std::string port = port_of(host);
    ASSERT_FALSE(port.empty()) << host.err();
    Child joiner(dir.path(), "join",
                 words({"join", "127.0.0.1:" + port, "--time", "20", "--out", (dir.path() / "join.txt").string()}),
                 env({{"ZVK_ONLINE_LOG", "1"}}));
    // The match runs in real time: 600 frames at 24 a second take about 25 s, so 90 s leaves room
    // for a slow machine. The host should end at about the same time and gets a shorter limit.
    EXPECT_EQ(joiner.wait(90s), 0) << joiner.err();
    EXPECT_EQ(host.wait(30s), 0) << host.err();

    auto a = fields(dir.path() / "host.txt"), b = fields(dir.path() / "join.txt");
    EXPECT_EQ(a["seat"], "0");
    EXPECT_EQ(b["seat"], "1");
    // 20 s at 24 ticks a second. Paused frames count as frames but not as ticks, so the frame
    // count is 480 + 120.
    EXPECT_EQ(a["tick"], "480");
    for (const char* key : {"frames", "tick", "score", "checksum"}) EXPECT_EQ(a[key], b[key]) << key;
    EXPECT_EQ(a["frames"], "600");  // 120 frames paused between 120 and 240

    const fs::path logs = dir.path() / "library" / "logs";
    const std::string log0 = zvk_testing::text_of(logs / "online-frames-0.txt");
    // Each side logs under its own seat number, yet the two files must match byte for byte: both
    // inputs, the pause flag and the checksum of each frame.
    EXPECT_EQ(log0, zvk_testing::text_of(logs / "online-frames-1.txt"));
    // One stretch of paused frames.
    std::string pattern;
    for (const std::string& line : lines_of(log0)) {
        if (line.starts_with("#")) continue;
        // A log line ends in the pause flag, a blank and a checksum of 16 digits, so the flag is
        // the 18th character from the end. Counting from there does not depend on the length of
        // the input columns.
        const char paused = lines_of(line).empty() ? '0' : line[line.size() - 18];
        // Equal flags in a row fold into one character: play, one pause, play gives 010, while a
        // pause that broke off and came back would give 01010.
        if (pattern.empty() || pattern.back() != paused) pattern += paused;
    }
    EXPECT_EQ(pattern, "010");

    const auto host_lines = lines_of(host.out()), join_lines = lines_of(joiner.out());
    EXPECT_TRUE(in_order(host_lines, {"@online hosting", "@online joined", "@online start ", "@online end "}))
        << host.out();
    EXPECT_TRUE(in_order(join_lines, {"@online joining 127.0.0.1:" + port, "@online connected", "@online start "}))
        << joiner.out();
    for (const std::string& line : join_lines) EXPECT_FALSE(line.starts_with("@online public")) << line;
}

TEST_F(OnlineProgram, CommandLineFaults) {
    {
        // Each child lives in its own block, so it is gone before the next one starts. A bare
        // command gives the usage text and status 2; the faults below it give status 1.
        Child c(dir.path(), "bare", words({}), env());
        EXPECT_EQ(c.wait(20s), 2);
        EXPECT_TRUE(c.err().starts_with("usage:")) << c.err();
    }
    {
        Child c(dir.path(), "join", words({"join"}), env());
        EXPECT_EQ(c.wait(20s), 1);
        EXPECT_EQ(c.out(), "@online error join: the host's address\n");
        // The same fault is told twice, as a status line on standard output and as a message on
        // standard error. Checking just the end of the latter lets other text come before it.
        EXPECT_TRUE(c.err().ends_with("zvk-game: join: the host's address\n")) << c.err();
    }
    {
        Child c(dir.path(), "nowhere", words({"host", "Nowhere", "--port", "0", "--no-upnp"}), env());
        EXPECT_EQ(c.wait(20s), 1);
        EXPECT_TRUE(c.err().ends_with("zvk-game: no team folder teams/Nowhere\n")) << c.err();
    }
    {
        Child c(dir.path(), "stadium", words({"host", "--stadium", "Moon", "--port", "0", "--no-upnp"}), env());
        EXPECT_EQ(c.wait(20s), 1);
        // The stadium name is turned to lower case for its folder, Moon to stadium/moon, whereas
        // the team name above keeps its case.
        EXPECT_TRUE(c.err().ends_with("zvk-game: no stadium folder stadium/moon\n")) << c.err();
    }
}

TEST_F(OnlineProgram, TheHostLeavesWhenTheLauncherClosesItsInputAndWaitsOtherwise) {
    // Both hosts meet the end of their input at once, since Child opens /dev/null for it. The
    // launcher variable is the one setting that differs, so it decides between leaving and
    // waiting.
    Child launched(dir.path(), "launched", words({"host", "--port", "0", "--no-upnp"}),
                   env({{"ZVK_FROM_LAUNCHER", ""}}));
    Child alone(dir.path(), "alone", words({"host", "--port", "0", "--no-upnp"}), env());
    EXPECT_EQ(launched.wait(20s), 0) << launched.err();
    EXPECT_NE(launched.err().find("online: the launcher closed while waiting for a joiner\n"), std::string::npos);
    ASSERT_FALSE(port_of(alone).empty());
    // The port line shows that this host is up; the extra 1.5 s gives it time to meet the end of
    // its input, without which the check could pass too early.
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(alone.running());
}

class AgainstScriptedHost : public OnlineProgram {
protected:
    // The joiner's run against the peer, headless for `seconds`.
    Child join(zvk_testing::OnlinePeer& peer, const std::string& name, double seconds, const Env& extra = {}) {
        // "{}" prints the shortest text that reads back as the same double, so a fraction such as
        // 100.1 / 24 reaches the program unchanged.
        return Child(dir.path(), name,
                     words({"join", fmt::format("127.0.0.1:{}", peer.port()), "--time", fmt::format("{}", seconds),
                            "--out", (dir.path() / (name + ".txt")).string()}),
                     env(extra));
    }
};

TEST_F(AgainstScriptedHost, RefusesASetUpItCannotTrust) {
    struct Case {
        std::string setup;
        std::string error;
    };
    // Each set-up has one fault and is otherwise well formed, so the message must name that fault.
    // The empty stadium name leaves two blanks in its message.
    for (const Case& c : {
             Case{R"((teams:("England","France"),stadium:"../x",seed:5,momentum:0.0))",
                  "the host's stadium ../x is not in this game's files"},
             Case{R"((teams:("England","France"),stadium:"",seed:5,momentum:0.0))",
                  "the host's stadium  is not in this game's files"},
             Case{R"((teams:("England","France"),stadium:"england",seed:5,momentum:NaN))",
                  "the host's setup: momentum is not a finite number"},
             Case{R"((teams:("England","France"),stadium:"england",seed:5))", "the host's setup: "},
             Case{R"((teams:("England","Atlantis"),stadium:"england",seed:5,momentum:0.0))",
                  "the host's team Atlantis is not in this game's files"},
         }) {
        zvk_testing::PeerPlan plan;
        plan.setup = c.setup;
        plan.limit = 20s;
        zvk_testing::OnlinePeer peer(plan);
        Child j = join(peer, "refuse", 5);
        EXPECT_EQ(j.wait(30s), 1) << c.setup;
        // Searching for the text, not comparing the whole output, lets the case without momentum
        // pin just the start of its message.
        EXPECT_NE(j.err().find("zvk-game: " + c.error), std::string::npos) << c.setup << "\n" << j.err();
        EXPECT_NE(j.out().find("@online error " + c.error), std::string::npos) << j.out();
        peer.stop();
    }
}

TEST_F(AgainstScriptedHost, WildNumbersInRecordsReadAsTheirLimits) {
    // An extra field in the set-up is skipped.
    const online::Setup setup{{"England", "France"}, "england", 77, 0.0};
    std::string text = setup.to_text();
    // The text ends in ")", so inserting before its last character puts the new field inside the
    // brackets, after momentum.
    text.insert(text.size() - 1, ",weather:\"rain\"");
    Record wild;
    wild.input.stick = {std::nan(""), 0, 1e30};
    wild.input.raw = {std::numeric_limits<double>::infinity(), 0, -1e30};
    wild.input.boost_held = true;
    Record honest = wild;
    // What the joiner should make of the wild record: NaN and infinity become 0, and 1e30 and
    // -1e30 become 2 and -2. The boost button is copied over unchanged.
    honest.input.stick = {0, 0, 2};
    honest.input.raw = {0, 0, -2};
    const RecordBytes wild_bytes = pack(wild);

    zvk_testing::PeerPlan plan;
    plan.setup = text;
    plan.record.assign(wild_bytes.begin(), wild_bytes.end());
    zvk_testing::OnlinePeer peer(plan);
    // Times 24 this is 100.1, which gives 100 ticks. The extra tenth keeps a rounding error in the
    // division from ending the match at 99.
    Child j = join(peer, "wild", 100.1 / 24, {{"ZVK_ONLINE_LOG", "1"}});
    ASSERT_EQ(j.wait(60s), 0) << j.err();
    const auto result = fields(dir.path() / "wild.txt");
    EXPECT_EQ(result.at("tick"), "100");

    // The same match fed the honest record in the host's seat, and the
    // joiner's own records as its log holds them.
    zvk_assets::vfs::Vfs vfs = zvk_assets::vfs::Vfs::open(data()).value();
    Args args;
    args.data = data();
    // Builds the match from the set-up without the extra field, so equal checksums also show that
    // the field changed nothing.
    auto [match_setup, match] = build(args, vfs, setup).value();
    // The joiner's seat with no session: frames are handed to run() straight from the log, not
    // from a network.
    Online alone = Online::create(1, std::nullopt);
    play::Fade fade;
    const RecordBytes honest_bytes = pack(honest);
    std::size_t frames = 0;
    for (const std::string& line : lines_of(zvk_testing::text_of(dir.path() / "library/logs/online-frames-1.txt"))) {
        if (line.starts_with("#")) continue;
        std::istringstream in(line);
        std::string number, seat0, seat1;
        in >> number >> seat0 >> seat1;
        Frame frame;
        frame.raw[0] = from_hex(seat0);
        // The log holds the bytes as they came, so the wild record can be found by comparing bytes
        // and swapped for the honest one. Other records in the host's seat stay as logged.
        if (frame.raw[0] == std::vector<std::uint8_t>(wild_bytes.begin(), wild_bytes.end()))
            frame.raw[0].assign(honest_bytes.begin(), honest_bytes.end());
        frame.raw[1] = from_hex(seat1);
        for (std::size_t s = 0; s < 2; ++s) frame.records[s] = unpack(frame.raw[s]);
        alone.run(match, fade, frame);
        ++frames;
    }
    EXPECT_EQ(frames, 100u);
    // Equal checksums after 100 frames mean the wild numbers played exactly as their limits would.
    EXPECT_EQ(fmt::format("{:016x}", match.checksum()), result.at("checksum"));
    EXPECT_EQ(peer.joiner_bye.value_or(""), "left the game");
}

TEST_F(AgainstScriptedHost, AHostThatStopsSendingFramesEndsTheHeadlessJoiner) {
    zvk_testing::PeerPlan plan;
    plan.setup = online::Setup{{"England", "France"}, "england", 9, 0.0}.to_text();
    plan.frames_until = 50;
    zvk_testing::OnlinePeer peer(plan);
    Child j = join(peer, "stall", 60);
    const auto until = Steady::now() + 40s;
    while (j.out().find("@online start ") == std::string::npos && Steady::now() < until)
        std::this_thread::sleep_for(10ms);
    // Time is taken from the start line, so that starting the program and connecting do not count
    // against the bounds. With 50 frames, about 2.1 s, and the 10 s wait, the end is due near 12
    // s.
    const auto started = Steady::now();
    EXPECT_EQ(j.wait(40s), 1);
    // About 2 s of frames from the start, then the 10 s wait.
    EXPECT_LT(Steady::now() - started, 14s);
    EXPECT_GT(Steady::now() - started, 10s);
    EXPECT_TRUE(j.err().ends_with("zvk-game: online: no frames from the other player for 10 s\n")) << j.err();
    EXPECT_FALSE(fs::exists(dir.path() / "stall.txt"));
    peer.finish();
    EXPECT_EQ(peer.joiner_bye.value_or(""), "left the game");
}

TEST_F(AgainstScriptedHost, AGoodbyeCannotForgeALauncherLine) {
    zvk_testing::PeerPlan plan;
    plan.setup = online::Setup{{"England", "France"}, "england", 9, 0.0}.to_text();
    plan.bye_at = 20;
    // The newline would begin a second line, and a reader of the output would take that for a real
    // status line. It must come out as a blank.
    plan.bye_reason = "gone\n@online joined 1.2.3.4";
    zvk_testing::OnlinePeer peer(plan);
    Child j = join(peer, "bye", 60);
    EXPECT_EQ(j.wait(40s), 0) << j.err();
    std::size_t over = 0;
    for (const std::string& line : lines_of(j.out())) {
        EXPECT_FALSE(line.starts_with("@online joined")) << line;
        if (line.starts_with("@online over ")) {
            ++over;
            EXPECT_EQ(line, "@online over the other player left (gone @online joined 1.2.3.4)");
        }
    }
    EXPECT_EQ(over, 1u);
    // The result file has one field to a line, so an unchanged newline would break it in the same
    // way.
    EXPECT_EQ(fields(dir.path() / "bye.txt").at("end"), "the other player left (gone @online joined 1.2.3.4)");
}

}  // namespace
}  // namespace zvk_game::online
