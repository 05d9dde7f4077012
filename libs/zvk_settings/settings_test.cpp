/*
 * Checks the settings from outside: the exact text written, what the parser accepts and refuses,
 * the gains, the path rule, and what load, read and write do with real files. Cases that depend on
 * the path run under an Env, which sets the environment and puts it back; cases that touch the
 * disk work in a TempDir. The environment belongs to the whole process, so tests that use an Env
 * must not run at the same time in one process.
 */
#include "zvk_settings/settings.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"
#include "zvk_core/files.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_settings::Settings;

// Serves twice: to_text of the defaults must equal it byte for byte, and LenientReading parses it
// back to the defaults. A new field or a changed default must be entered here too.
const char* const default_text =
    "Settings(\n"
    "    display: Display(\n"
    "        width: 1280,\n"
    "        height: 720,\n"
    "        mode: Windowed,\n"
    "        vsync: true,\n"
    "    ),\n"
    "    graphics: Graphics(\n"
    "        look: Remastered,\n"
    "        remastered_movies: true,\n"
    "        compress_textures: true,\n"
    "    ),\n"
    "    sound: Sound(\n"
    "        master: 1.0,\n"
    "        music: 1.0,\n"
    "        effects: 1.0,\n"
    "        speech: 1.0,\n"
    "    ),\n"
    "    gameplay: Gameplay(\n"
    "        momentum: true,\n"
    "    ),\n"
    "    updates: Updates(\n"
    "        check_on_start: true,\n"
    "    ),\n"
    "    language: None,\n"
    ")\n";

// Sets or clears the three variables the path rule reads, restoring them
// when the test ends.
class Env {
public:
    // A null argument clears the variable, while "" sets it to an empty one; PathRule needs both.
    // The old values are copied into strings before the first set, because the pointer from getenv
    // may not outlive a change to the environment.
    Env(const char* settings, const char* xdg, const char* home) {
        for (const char* name : names_) {
            const char* old = std::getenv(name);
            saved_.push_back(old ? std::optional<std::string>(old) : std::nullopt);
        }
        set("ZVK_SETTINGS", settings);
        set("XDG_CONFIG_HOME", xdg);
        set("HOME", home);
    }
    ~Env() {
        // A variable that was unset before is unset again, not left empty.
        for (std::size_t k = 0; k < 3; ++k)
            set(names_[k], saved_[k] ? saved_[k]->c_str() : nullptr);
    }

private:
    static void set(const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    const char* names_[3] = {"ZVK_SETTINGS", "XDG_CONFIG_HOME", "HOME"};
    std::vector<std::optional<std::string>> saved_;
};

std::string file_text(const fs::path& p) {
    auto bytes = zvk_core::read_file(p);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<unreadable>";
}

TEST(Settings, DefaultTextIsExact) {
    EXPECT_EQ(Settings{}.to_text(), default_text);
    Settings french;
    french.language = "French";
    const std::string text = french.to_text();
    // The line feeds and the closing parenthesis in the pattern pin language as the last field, at
    // one level of indentation.
    EXPECT_NE(text.find("\n    language: Some(\"French\"),\n)\n"), std::string::npos);
}

TEST(Settings, LenientReading) {
    // The defaults with one volume changed. The rows that expect it show that the struct names may
    // be left out and that unknown fields are skipped, both at the top and inside a group.
    auto only_music = [] {
        Settings s;
        s.sound.music = 0.5f;
        return s;
    }();
    struct Case {
        const char* text;
        Settings expected;
    } cases[] = {
        {"()", Settings{}},
        {"Settings()", Settings{}},
        {"  // comment\n Settings ( ) ", Settings{}},
        {"Settings(sound: Sound(music: 0.5))", only_music},
        {"(sound: (music: 0.5,),)", only_music},
        {"Settings(fov: 90, sound: Sound(music: 0.5, volume_boost: [1, 2]))", only_music},
        {default_text, Settings{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto s = Settings::parse(c.text);
        ASSERT_TRUE(s) << s.error().text();
        EXPECT_TRUE(*s == c.expected);
    }
}

TEST(Settings, EveryFieldReadsBack) {
    Settings s;
    // The values here and below all differ from the defaults, so a field lost in writing or in
    // reading makes the comparison fail.
    s.display = {1920, 1080, zvk_settings::WindowMode::Borderless, false};
    s.graphics = {zvk_settings::Look::Original, false, false};
    // 16777216 is far above 1 and must come back as it is, since volumes are clamped only in
    // gains().
    s.sound = {0.35f, 0.1f, 0.0f, 16777216.0f};
    s.gameplay.momentum = false;
    s.updates.check_on_start = false;
    // The literal is split because a hex escape takes in all the hex digits after it: without the
    // break, the a of "ais" would join \xa7. The quotes inside the name test the escaping.
    s.language =
        "Fran\xc3\xa7"
        "ais \"Canada\"";
    auto back = Settings::parse(s.to_text());
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_TRUE(*back == s);
    EXPECT_EQ(back->to_text(), s.to_text());
    EXPECT_NE(s.to_text().find("master: 0.35,"), std::string::npos);
    EXPECT_NE(s.to_text().find("mode: Borderless,"), std::string::npos);
}

TEST(Settings, BadTextFailsWithPlace) {
    // The column of the nesting error can be counted: "Settings(language: " has 19 characters and
    // 127 times "Some(" has 635, so the 128th Some starts at column 655. The outer Settings is
    // level 1, which makes that Some level 129.
    std::string deep = "Settings(language: ";
    for (int k = 0; k < 128; ++k)
        deep += "Some(";
    deep += "\"x\"";
    for (int k = 0; k < 128; ++k)
        deep += ")";
    deep += ")";
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "1:1: unexpected end of text, expected a value"},
        {"Config()", "1:1: expected struct Settings, found `Config`"},
        {"Settings(display: Screen(width: 1))", "1:19: expected struct Display, found `Screen`"},
        {"Settings(\n    sound: Sound(music: 0.5, music: 0.25),\n)", "2:30: duplicate field `music` in struct Sound"},
        {"Settings(display: Display(mode: Maximized))",
         "1:33: unknown variant `Maximized` of enum WindowMode, expected one of `Windowed`, `Borderless`, "
         "`Fullscreen`"},
        {"(graphics: (look: \"Original\"))", "1:19: expected enum Look, found string \"Original\""},
        {"(display: 5)", "1:11: expected struct Display, found integer `5`"},
        {"(display: (width: -1))", "1:19: expected u32, found integer `-1`"},
        {"(gameplay: [true])", "1:12: expected struct Gameplay, found a list"},
        {"(updates: (check_on_start: 1))", "1:28: expected a boolean, found integer `1`"},
        {"(language: \"French\")", "1:12: expected an option, found string \"French\""},
        {deep, "1:655: nesting deeper than 128 levels"},  // the 128th Some is level 129
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto s = Settings::parse(c.text);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().text(), c.error);
    }
}

TEST(Settings, Gains) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        zvk_settings::Sound sound;
        float music, effects, speech;
    } cases[] = {
        {{2.0f, 0.5f, -1.0f, 1.5f}, 0.5f, 0.0f, 1.0f},
        {{0.5f, 0.5f, 1.0f, 0.0f}, 0.25f, 0.5f, 0.0f},
        {{1.0f, nan, inf, -inf}, 0.0f, 0.0f, 0.0f},
        {{nan, 1.0f, 1.0f, 1.0f}, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        // Exact comparison holds because the finite inputs and their products are exact in binary:
        // in the second row 0.5 * 0.5 is 0.25. In the first, master 2.0 counts as 1 and effects
        // -1.0 as 0.
        const auto g = c.sound.gains();
        EXPECT_EQ(g.music, c.music);
        EXPECT_EQ(g.effects, c.effects);
        EXPECT_EQ(g.speech, c.speech);
    }
}

TEST(Settings, PathRule) {
    {
        // Each block ends its Env before the next one starts, so the cases do not see each other's
        // variables. Here all three are set and ZVK_SETTINGS wins, with its file name kept as it
        // is.
        Env env("/some/where/custom.cfg", "/xdg", "/home/p");
        EXPECT_EQ(zvk_settings::path(), fs::path("/some/where/custom.cfg"));
    }
    {
        Env env(nullptr, "/xdg", "/home/p");
        EXPECT_EQ(zvk_settings::path(), fs::path("/xdg/zvk-remastered/settings.ron"));
    }
    {
        Env env(nullptr, nullptr, "/home/p");
        EXPECT_EQ(zvk_settings::path(), fs::path("/home/p/.config/zvk-remastered/settings.ron"));
    }
    {
        // An empty XDG_CONFIG_HOME counts as unset, as the XDG rules say.
        Env env(nullptr, "", "/home/p");
        EXPECT_EQ(zvk_settings::path(), fs::path("/home/p/.config/zvk-remastered/settings.ron"));
    }
    {
        Env env(nullptr, nullptr, nullptr);
        EXPECT_FALSE(zvk_settings::path());
        EXPECT_TRUE(Settings::load() == Settings{});
        auto saved = Settings{}.save();
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().text(), "no config folder");
    }
}

TEST(Settings, SaveGoesThroughATemporaryAndARename) {
    zvk_testing::TempDir dir;
    const fs::path file = dir.path() / "nested" / "custom.cfg";
    const fs::path temp = dir.path() / "nested" / "custom.ron.part";
    Env env(file.c_str(), nullptr, nullptr);

    // Missing file: the defaults, silently; saving makes the folder.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Settings::load() == Settings{});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    Settings s;
    s.display.width = 800;
    ASSERT_TRUE(s.save());
    EXPECT_EQ(file_text(file), s.to_text());
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(Settings::load() == s);

    // A save that cannot write its temporary leaves the old file whole.
    fs::create_directories(temp / "blocker");
    Settings other;
    other.display.width = 1024;
    // A folder stands where the temporary would go, so the write fails before the rename is
    // reached, and the error names the temporary, not the settings file.
    auto failed = other.save();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), temp.string() + ": Is a directory");
    EXPECT_EQ(file_text(file), s.to_text());
    fs::remove_all(temp);

    // A rename that fails leaves no temporary behind and names the path.
    const fs::path folder_as_file = dir.path() / "taken";
    // A file cannot be renamed over a folder, so the temporary gets written but the last step
    // fails.
    fs::create_directories(folder_as_file / "inside");
    auto blocked = other.write(folder_as_file);
    ASSERT_FALSE(blocked);
    // rfind from position 0 tests only the start: the path is fixed, while the system's reason
    // after it is left open.
    EXPECT_EQ(blocked.error().text().rfind(folder_as_file.string() + ": ", 0), 0u);
    EXPECT_FALSE(fs::exists(dir.path() / "taken.ron.part"));
}

TEST(Settings, BrokenFilesGiveDefaultsWithOneLine) {
    zvk_testing::TempDir dir;
    const fs::path file = dir.write("settings.ron", "Settings(display: Display(mode: Maximized))");
    Env env(file.c_str(), nullptr, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Settings::load() == Settings{});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              file.string() +
                  ": 1:33: unknown variant `Maximized` of enum WindowMode, expected one of `Windowed`, "
                  "`Borderless`, `Fullscreen`; the default settings are used\n");

    // An empty file is not a missing one: it is a parse error and gets its line.
    dir.write("settings.ron", "");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Settings::load() == Settings{});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              file.string() + ": 1:1: unexpected end of text, expected a value; the default settings are used\n");

    // The byte 0xff never occurs in valid UTF-8, so read refuses the file before the parser sees
    // it.
    const std::string not_utf8 = "(language: Some(\"\xff\"))";
    dir.write("settings.ron", not_utf8);
    auto bad = Settings::read(file);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text(), file.string() + ": stream did not contain valid UTF-8");

    // A folder exists, so the failure is not ENOENT and does not turn into the defaults.
    auto folder = Settings::read(dir.path());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().text(), dir.path().string() + ": Is a directory");
}

}  // namespace
