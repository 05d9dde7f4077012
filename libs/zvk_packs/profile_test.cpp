/*
 * Checks the profile against real files in temporary folders, and its list edits purely in memory.
 * The file tests compare whole values, exact text and error wording, so a change to the format or
 * to a message shows up here. The edit tests mostly run tables of before and after lists, with a
 * new Profile for each row so that no row depends on another. One test lowers the process's file
 * size limit, and must lift it again before it looks at the result.
 */
#include "zvk_packs/profile.hpp"

#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "testing/pack_writer.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_core/files.hpp"
#include "zvk_packs/library.hpp"

namespace zvk_packs {
namespace {

namespace fs = std::filesystem;
using zvk_testing::write_file;
using zvk_testing::write_pack;
using zvk_testing::ProfileSpec;

// An unreadable file gives a marker text, so a comparison fails with a clear message instead of
// reading from an empty result.
std::string file_text(const fs::path& p) {
    auto bytes = zvk_core::read_file(p);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<unreadable>";
}

TEST(Library, FolderFromTheEnvironment) {
    using Opt = std::optional<std::string>;
    struct Case {
        // The three variables in the order they are tried; `std::nullopt` stands for one that
        // isn't set.
        Opt library, xdg, home;
        std::optional<fs::path> dir;
    };
    const Case cases[] = {
        {"/tmp/lib", "/x", "/h", fs::path("/tmp/lib")},
        {"rel/lib", std::nullopt, std::nullopt, fs::path("rel/lib")},
        {"", "/x", "/h", fs::path("")},
        {std::nullopt, "/x", "/h", fs::path("/x/zvk-remastered")},
        {std::nullopt, "", "/h", fs::path("zvk-remastered")},
        {std::nullopt, std::nullopt, "/h", fs::path("/h/.local/share/zvk-remastered")},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        zvk_testing::ScopedEnv env;
        env.set("ZVK_LIBRARY", c.library);
        env.set("XDG_DATA_HOME", c.xdg);
        env.set("HOME", c.home);
        EXPECT_EQ(library_dir(), c.dir) << c.library.value_or("-") << c.xdg.value_or("-") << c.home.value_or("-");
        if (c.dir) {
            // Both paths are built on the library folder, so each row checks them along with it.
            EXPECT_EQ(Profile::default_path(), *c.dir / "profile.ron");
            EXPECT_EQ(Profile{}.packs_folder(), *c.dir / "packs");
        } else {
            EXPECT_EQ(Profile::default_path(), std::nullopt);
            EXPECT_EQ(Profile{}.packs_folder(), std::nullopt);
        }
        // A profile's own `packs_dir` must win in each row, also in the last, where there is no
        // library folder at all.
        Profile own;
        own.packs_dir = "/own/packs";
        EXPECT_EQ(own.packs_folder(), fs::path("/own/packs"));
    }
}

TEST(Profile, ReadingRules) {
    zvk_testing::TempDir tmp;
    const fs::path folder = tmp.path() / "lib";

    // Every field may be missing, and the result must equal a default Profile.
    auto empty = Profile::read(write_file(folder, "empty.ron", "Profile()"));
    ASSERT_TRUE(empty) << empty.error().text();
    EXPECT_EQ(*empty, Profile{});

    // Mixes the accepted forms: relative and absolute paths, an unknown field, which is ignored,
    // and entries with and without the struct name. "Not An Id" shows that ids are not checked on
    // reading.
    const fs::path path = write_file(folder, "profile.ron", R"(Profile(
        data: Some("game/cd_files"),
        exe: Some("/opt/game/game.exe"),
        packs_dir: Some("../packs"),
        colour: "blue",
        packs: [(id: "a.b"), Entry(id: "c.d", enabled: false), (id: "Not An Id", enabled: true)],
        loadouts: [Loadout(name: "cup", packs: [(id: "a.b", enabled: false)])],
    ))");
    auto p = Profile::read(path);
    ASSERT_TRUE(p) << p.error().text();
    EXPECT_EQ(p->data, folder / "game/cd_files");
    EXPECT_EQ(p->exe, fs::path("/opt/game/game.exe"));
    // Paths compare by their parts and not by the place they lead to, so the expected value keeps
    // the ".." too.
    EXPECT_EQ(p->packs_dir, folder / "../packs");
    EXPECT_EQ(p->packs, (std::vector<Entry>{{"a.b", true}, {"c.d", false}, {"Not An Id", true}}));
    EXPECT_EQ(p->loadouts, (std::vector<Loadout>{{"cup", {{"a.b", false}}}}));

    struct Case {
        const char* text;
        const char* error_holds;
    };
    const Case cases[] = {
        {"Profile(packs: [(enabled: true)])", "missing field `id`"},
        {"Profile(loadouts: [(name: \"x\")])", "missing field `packs`"},
        {"Profile(loadouts: [(packs: [])])", "missing field `name`"},
        {"Profile(data: None, data: None)", "duplicate field `data`"},
        {"Settings()", "expected struct Profile"},
        {"Profile(packs: [Pack(id: \"a.b\")])", "expected struct Entry"},
        {"Profile(data: \"x\")", "expected an option"},
        {"Profile(", ""},
    };
    for (const Case& c : cases) {
        const fs::path bad_path = write_file(folder, "bad.ron", c.text);
        auto bad = Profile::read(bad_path);
        ASSERT_FALSE(bad) << c.text;
        // Each text is a single line, so the position after the path starts with 1.
        EXPECT_TRUE(bad.error().text().starts_with(bad_path.string() + ": 1:")) << bad.error().text();
        EXPECT_NE(bad.error().text().find(c.error_holds), std::string::npos) << bad.error().text();
    }
    // A missing file has no position to report, only the path and the system's reason.
    auto missing = Profile::read(folder / "none.ron");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), (folder / "none.ron").string() + ": No such file or directory");
}

// The profile lies three folders deep, so joining its path to the temporary root or the working
// folder would give a different result.
TEST(Profile, RelativeDataIsTakenFromTheProfilesFolder) {
    zvk_testing::TempDir tmp;
    ProfileSpec spec;
    spec.data = "game/cd_files";
    const fs::path path = write_file(tmp.path(), "home/p/lib/profile.ron", zvk_testing::profile_ron(spec));
    auto p = Profile::read(path);
    ASSERT_TRUE(p) << p.error().text();
    EXPECT_EQ(p->data, tmp.path() / "home/p/lib/game/cd_files");
}

TEST(Profile, TextFormAndRoundTrip) {
    Profile p;
    p.data = "/games/cd_files";
    p.packs = {{"a.b", true}, {"c.d", false}};
    // Unset paths are written out as None, while the empty `loadouts` doesn't appear at all.
    EXPECT_EQ(*p.to_text(), R"(Profile(
    data: Some("/games/cd_files"),
    exe: None,
    packs_dir: None,
    packs: [
        Entry(
            id: "a.b",
            enabled: true,
        ),
        Entry(
            id: "c.d",
            enabled: false,
        ),
    ],
)
)");
    // Neither "new" nor "folders" exists yet, so the write has to make both.
    zvk_testing::TempDir tmp;
    const fs::path path = tmp.path() / "new" / "folders" / "profile.ron";
    ASSERT_TRUE(p.write(path));
    EXPECT_EQ(file_text(path), *p.to_text());
    EXPECT_FALSE(fs::exists(tmp.path() / "new" / "folders" / "profile.ron.part"));
    EXPECT_EQ(*Profile::read(path), p);

    // Writes over an existing file this time. The second order has no packs and must still come
    // back as an order.
    p.loadouts = {{"cup", {{"c.d", true}}}, {"empty", {}}};
    ASSERT_TRUE(p.write(path));
    EXPECT_NE(file_text(path).find("\n    loadouts: [\n        Loadout(\n            name: \"cup\",\n"),
              std::string::npos);
    EXPECT_EQ(*Profile::read(path), p);

    // The byte 0xff never occurs in UTF-8. The refusal comes from building the text, so its
    // message has no path in front, and the profile written before must still be there.
    Profile odd;
    odd.exe = fs::path("bad\xff.exe");
    auto refused = odd.write(path);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "path contains invalid UTF-8 characters");
    EXPECT_EQ(*Profile::read(path), p);

    // A plain file stands where a folder is needed. Making the folders fails, so the error names
    // the folder and not the profile.
    write_file(tmp.path(), "file", "");
    auto no_folder = p.write(tmp.path() / "file" / "sub" / "profile.ron");
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error().text(), (tmp.path() / "file" / "sub").string() + ": Not a directory");
}

// Lets writes to files stop after `bytes` for the life of the value, so a
// write fails with the disk "full" part of the way through.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ ends the process when a write passes the limit. With the signal
        // ignored, the write returns an error that the code under test can handle. This has to be
        // in place before the limit is lowered.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limited = old_;
        // Only the soft limit goes down. The hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undoes the constructor in reverse order: the limit is lifted first, so the old signal
    // handling never meets the low limit.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

TEST(Profile, WriteThatFailsHalfWayKeepsTheOldProfile) {
    zvk_testing::TempDir tmp;
    const fs::path path = tmp.path() / "profile.ron";
    Profile old;
    old.packs = {{"a.b", true}};
    // Written before the limit applies; this is the file that must survive.
    ASSERT_TRUE(old.write(path));
    const std::string old_text = file_text(path);

    Profile big = old;
    for (int k = 0; k < 200; ++k)
        big.packs.push_back({"author.pack-number-" + std::to_string(k), k % 2 == 0});
    // Makes sure that the text is far larger than the 1024 bytes allowed below, so the write can't
    // succeed by being small.
    ASSERT_GT(big.to_text()->size(), 4096u);
    // Declared outside the inner scope so that the result outlives the limit. The checks below
    // then run with the old limit back in place.
    Result<void> written;
    {
        FileSizeLimit limit(1024);
        written = big.write(path);
    }
    ASSERT_FALSE(written);
    // The error names the profile itself, not the ".part" file that was being written.
    EXPECT_TRUE(written.error().text().starts_with(path.string() + ": ")) << written.error().text();
    EXPECT_EQ(file_text(path), old_text);
    EXPECT_EQ(*Profile::read(path), old);
    // The half-written file must be gone as well.
    EXPECT_FALSE(fs::exists(tmp.path() / "profile.ron.part"));
}

TEST(Profile, PutOnTop) {
    struct Case {
        std::vector<Entry> before;
        std::string id;
        std::vector<Entry> after;
    };
    // In the first row both entries for a go and a single one, switched on, takes the front, while
    // b is untouched. The last row shows that ids differing only in case are different ids.
    const Case cases[] = {
        {{{"a", false}, {"b", true}, {"a", true}}, "a", {{"a", true}, {"b", true}}},
        {{{"b", true}}, "c", {{"c", true}, {"b", true}}},
        {{}, "c", {{"c", true}}},
        {{{"b", false}, {"a", false}}, "a", {{"a", true}, {"b", false}}},
        {{{"A", true}}, "a", {{"a", true}, {"A", true}}},
    };
    for (const Case& c : cases) {
        Profile p;
        p.packs = c.before;
        p.put_on_top(c.id);
        EXPECT_EQ(p.packs, c.after) << c.id;
    }
}

TEST(Profile, SetEnabledKeepsAnEntrysPlaceAndPutsANewOneOnTop) {
    struct Case {
        std::vector<Entry> before;
        std::string id;
        bool enabled;
        std::vector<Entry> after;
    };
    // In the first row only the first b is switched; the second was off already, and the two are
    // not merged. The third row adds an unknown id at the top even though it is being switched
    // off.
    const Case cases[] = {
        {{{"a", true}, {"b", true}, {"b", false}}, "b", false, {{"a", true}, {"b", false}, {"b", false}}},
        {{{"a", false}}, "a", true, {{"a", true}}},
        {{{"a", true}}, "c", false, {{"c", false}, {"a", true}}},
        {{}, "c", true, {{"c", true}}},
        {{{"A", true}}, "a", false, {{"a", false}, {"A", true}}},
    };
    for (const Case& c : cases) {
        Profile p;
        p.packs = c.before;
        p.set_enabled(c.id, c.enabled);
        EXPECT_EQ(p.packs, c.after) << c.id;
    }
}

TEST(Profile, ApplyOrderPutsTheOrderFirstAndTheRestOffAtTheBottom) {
    struct Case {
        std::vector<Entry> before;
        std::vector<Entry> order;
        std::vector<Entry> after;
    };
    // The row with an empty order keeps the list's pack but switches it off. The last row keeps
    // "A" and "a" apart, as ids match by exact text.
    const Case cases[] = {
        // A deleted pack comes back at its place; one installed since goes to the bottom, off.
        {{{"b", true}, {"new", true}}, {{"gone", true}, {"b", false}}, {{"gone", true}, {"b", false}, {"new", false}}},
        // An id listed twice keeps its first place and state, in the order and in the list.
        {{{"c", true}, {"a", true}, {"c", true}}, {{"a", false}, {"b", true}, {"a", true}},
         {{"a", false}, {"b", true}, {"c", false}}},
        {{{"a", true}}, {}, {{"a", false}}},
        {{}, {{"A", true}, {"a", false}}, {{"A", true}, {"a", false}}},
    };
    for (const Case& c : cases) {
        Profile p;
        p.packs = c.before;
        p.apply_order(c.order);
        EXPECT_EQ(p.packs, c.after);
    }
}

TEST(Profile, SavedOrdersAreKeptUsedAndDeletedByExactName) {
    Profile p;
    p.packs = {{"a", true}, {"b", false}};
    p.save_loadout("Mine");
    p.save_loadout("mine");  // another name
    // Changing the list must not reach the orders saved above, which hold their own copies.
    p.packs = {{"c", true}};
    p.save_loadout("Other");
    p.save_loadout("Mine");  // replaced in place
    ASSERT_EQ(p.loadouts.size(), 3u);
    EXPECT_EQ(p.loadouts[0], (Loadout{"Mine", {{"c", true}}}));
    EXPECT_EQ(p.loadouts[1], (Loadout{"mine", {{"a", true}, {"b", false}}}));
    EXPECT_EQ(p.loadouts[2].name, "Other");

    // The order gives a on and b off; c is only in the current list, so it follows, switched off.
    EXPECT_TRUE(p.use_loadout("mine"));
    EXPECT_EQ(p.packs, (std::vector<Entry>{{"a", true}, {"b", false}, {"c", false}}));
    EXPECT_EQ(p.loadouts[1].packs, (std::vector<Entry>{{"a", true}, {"b", false}}));  // unchanged by use
    // An unknown name must leave the whole profile as it was, not just return false.
    const Profile before = p;
    EXPECT_FALSE(p.use_loadout("MINE"));
    EXPECT_EQ(p, before);

    // Twins written by other means: the first is used, and both go together.
    p.loadouts.push_back(Loadout{"Mine", {{"z", true}}});
    // The list is a, b, c at this point. The first "Mine" holds c on, so c moves to the front;
    // using the second would have put z there.
    EXPECT_TRUE(p.use_loadout("Mine"));
    EXPECT_EQ(p.packs.front(), (Entry{"c", true}));
    // Saving replaces the first of the twins only, so the last one still holds z.
    p.save_loadout("Mine");
    EXPECT_EQ(p.loadouts.back().packs, (std::vector<Entry>{{"z", true}}));
    // Of the four orders, both called "Mine" go, which leaves two. Removing an unknown name
    // changes nothing.
    p.remove_loadout("Mine");
    p.remove_loadout("nothing");
    ASSERT_EQ(p.loadouts.size(), 2u);
    EXPECT_EQ(p.loadouts[0].name, "mine");
    EXPECT_EQ(p.loadouts[1].name, "Other");

    // Saved orders travel in the file with the rest.
    zvk_testing::TempDir dir;
    const fs::path file = dir.path() / "profile.ron";
    ASSERT_TRUE(p.write(file));
    auto read_back = Profile::read(file);
    ASSERT_TRUE(read_back) << read_back.error().text();
    EXPECT_EQ(read_back->loadouts, p.loadouts);
    EXPECT_EQ(read_back->packs, p.packs);
}

TEST(Profile, InstalledPacks) {
    zvk_testing::TempDir tmp;
    const fs::path packs = tmp.path() / "packs";
    Profile p;
    p.packs_dir = packs;
    // The packs folder doesn't exist yet, which counts as no packs and not as a problem.
    EXPECT_TRUE(p.installed().packs.empty());
    EXPECT_TRUE(p.installed().problems.empty());

    // "b" is made before "a", so "a" can win only through sorting and not through the order of
    // creation.
    write_pack(packs / "b", {.id = "x.y"});
    write_pack(packs / "a", {.id = "x.y"});
    write_pack(packs / "c", {.id = "c.c"});
    // Without "pack.ron" a folder is passed over silently, but one with a broken "pack.ron" is
    // reported.
    write_file(packs, "d/readme.txt");
    write_file(packs, "e/pack.ron", "Pack(");
    write_file(packs, "loose-file");
    // Here "pack.ron" is itself a folder, so "f" is passed over without a problem.
    fs::create_directories(packs / "f" / "pack.ron");
    // The link is followed and opens as a second c.c. "c" sorts before "g-link", so the real
    // folder keeps the id.
    fs::create_directory_symlink(packs / "c", packs / "g-link");

    const Installed found = p.installed();
    ASSERT_EQ(found.packs.size(), 2u);
    EXPECT_EQ(found.packs.at("x.y").dir, packs / "a");
    EXPECT_EQ(found.packs.at("c.c").dir, packs / "c");
    // Problems come in the sorted order of the folders: the clash in "b", the broken text in "e",
    // the clash in "g-link".
    ASSERT_EQ(found.problems.size(), 3u);
    EXPECT_EQ(found.problems[0], (packs / "b").string() + ": id x.y is " + (packs / "a").string() + "'s already");
    EXPECT_TRUE(found.problems[1].starts_with((packs / "e" / "pack.ron").string() + ": 1:")) << found.problems[1];
    EXPECT_EQ(found.problems[2],
              (packs / "g-link").string() + ": id c.c is " + (packs / "c").string() + "'s already");
}

}  // namespace
}  // namespace zvk_packs
