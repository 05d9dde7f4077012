/*
 * Loads and saves the player's settings as one text file. Reading goes from path() through
 * Settings::read, which checks the bytes, to parse, which walks the ron document into a Settings
 * that starts from the defaults. Writing goes the other way: to_value builds the tree, to_text
 * prints it, and write puts it in place through a temporary file. The names in the read functions
 * and in to_value must agree, or a saved file does not read back as it was.
 */
#include "zvk_settings/settings.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "ron/parse.hpp"
#include "ron/read.hpp"
#include "ron/write.hpp"
#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"

namespace zvk_settings {

namespace {

namespace fs = std::filesystem;

std::string shown(const fs::path& p) { return zvk_core::utf8_lossy(zvk_core::as_bytes(p.native())); }

Error path_error(const fs::path& p, const std::string& reason) {
    return Error{fmt::format("{}: {}", shown(p), reason)};
}

// An environment variable that is set and not empty.
std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// Reading, group by group. `rec.get` leaves a field that is absent at the
// default the record starts with.
ron::Result<void> read_display(const ron::Value& v, Display& out) {
    auto rec = ron::Record::open(v, "Display");
    if (!rec) return tl::unexpected(rec.error());
    // get_variant works on an index, so the names below must stand in the order of WindowMode's
    // enumerators: "Borderless" is at 1 and WindowMode::Borderless is 1. The current mode goes in
    // first so that an absent field keeps it.
    auto mode = static_cast<std::size_t>(out.mode);
    // Each get has run, in the order listed, before first_error sees the results, so out may be
    // partly filled when this fails. read_settings then drops the whole record.
    auto ok = ron::first_error({
        rec->get("width", out.width),
        rec->get("height", out.height),
        rec->get_variant("mode", "WindowMode", {"Windowed", "Borderless", "Fullscreen"}, mode),
        rec->get("vsync", out.vsync),
    });
    out.mode = static_cast<WindowMode>(mode);
    return ok;
}

ron::Result<void> read_graphics(const ron::Value& v, Graphics& out) {
    auto rec = ron::Record::open(v, "Graphics");
    if (!rec) return tl::unexpected(rec.error());
    auto look = static_cast<std::size_t>(out.look);
    auto ok = ron::first_error({
        rec->get_variant("look", "Look", {"Remastered", "Original"}, look),
        rec->get("remastered_movies", out.remastered_movies),
        rec->get("compress_textures", out.compress_textures),
    });
    out.look = static_cast<Look>(look);
    return ok;
}

ron::Result<void> read_sound(const ron::Value& v, Sound& out) {
    auto rec = ron::Record::open(v, "Sound");
    if (!rec) return tl::unexpected(rec.error());
    return ron::first_error({
        rec->get("master", out.master),
        rec->get("music", out.music),
        rec->get("effects", out.effects),
        rec->get("speech", out.speech),
    });
}

ron::Result<void> read_gameplay(const ron::Value& v, Gameplay& out) {
    auto rec = ron::Record::open(v, "Gameplay");
    if (!rec) return tl::unexpected(rec.error());
    return rec->get("momentum", out.momentum);
}

ron::Result<void> read_updates(const ron::Value& v, Updates& out) {
    auto rec = ron::Record::open(v, "Updates");
    if (!rec) return tl::unexpected(rec.error());
    return rec->get("check_on_start", out.check_on_start);
}

// A group field: absent keeps the group's defaults.
template <class Group>
ron::Result<void> group(const ron::Record& rec, std::string_view field, Group& out,
                        ron::Result<void> (*read)(const ron::Value&, Group&)) {
    // find has two layers: an error outside, and inside a pointer that is null when the field is
    // absent. Only a field that is present reaches the group's reader.
    auto found = rec.find(field);
    if (!found) return tl::unexpected(found.error());
    if (!*found) return {};
    return read(**found, out);
}

ron::Result<Settings> read_settings(const ron::Document& doc) {
    Settings s;
    auto rec = ron::Record::open(doc.value, "Settings");
    if (!rec) return tl::unexpected(rec.error());
    // s already holds the defaults, so a group only overwrites what the text names. One bad group
    // fails the whole read: with a good display and a bad sound, the caller gets the error and no
    // display.
    auto ok = ron::first_error({
        group(*rec, "display", s.display, read_display),
        group(*rec, "graphics", s.graphics, read_graphics),
        group(*rec, "sound", s.sound, read_sound),
        group(*rec, "gameplay", s.gameplay, read_gameplay),
        group(*rec, "updates", s.updates, read_updates),
    });
    if (!ok) return tl::unexpected(ok.error());
    auto language = rec->find("language");
    if (!language) return tl::unexpected(language.error());
    if (*language) {
        // `language: None` and no language field both leave s.language empty. A document that
        // enables implicit_some may write a bare string in place of Some("...").
        auto inner = ron::as_option(**language, doc.extensions.implicit_some);
        if (!inner) return tl::unexpected(inner.error());
        if (*inner) {
            auto text = ron::as_string(**inner);
            if (!text) return tl::unexpected(text.error());
            s.language = std::move(*text);
        }
    }
    return s;
}

// Builds the tree in the order the fields appear in the file. Defaults are written too, and
// language as None when no choice was made, so the saved text shows all there is to set.
ron::Value to_value(const Settings& s) {
    using ron::Value;
    const Value display = Value::record("Display", {
                                                       {"width", Value::of_uint(s.display.width)},
                                                       {"height", Value::of_uint(s.display.height)},
                                                       {"mode", Value::of_ident(std::string(name(s.display.mode)))},
                                                       {"vsync", Value::of_bool(s.display.vsync)},
                                                   });
    const Value graphics =
        Value::record("Graphics", {
                                      {"look", Value::of_ident(std::string(name(s.graphics.look)))},
                                      {"remastered_movies", Value::of_bool(s.graphics.remastered_movies)},
                                      {"compress_textures", Value::of_bool(s.graphics.compress_textures)},
                                  });
    const Value sound = Value::record("Sound", {
                                                   {"master", Value::of_f32(s.sound.master)},
                                                   {"music", Value::of_f32(s.sound.music)},
                                                   {"effects", Value::of_f32(s.sound.effects)},
                                                   {"speech", Value::of_f32(s.sound.speech)},
                                               });
    return Value::record(
        "Settings",
        {
            {"display", display},
            {"graphics", graphics},
            {"sound", sound},
            {"gameplay", Value::record("Gameplay", {{"momentum", Value::of_bool(s.gameplay.momentum)}})},
            {"updates", Value::record("Updates", {{"check_on_start", Value::of_bool(s.updates.check_on_start)}})},
            {"language", s.language ? Value::some(Value::of_string(*s.language)) : Value::none()},
        });
}

}  // namespace

// to_value writes these strings and read_display matches them, so a spelling changed here must be
// changed there too.
std::string_view name(WindowMode mode) {
    switch (mode) {
    case WindowMode::Windowed: return "Windowed";
    case WindowMode::Borderless: return "Borderless";
    case WindowMode::Fullscreen: return "Fullscreen";
    }
    return "Windowed";
}

std::string_view name(Look look) { return look == Look::Original ? "Original" : "Remastered"; }

// The finite test comes first because std::clamp only compares, and comparisons with NaN are
// false, so NaN would come out as NaN. Infinity also gives 0, not 1.
float volume_gain(float volume) { return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f; }

Gains Sound::gains() const {
    // Master is clamped before it scales: master 2.0 and music 0.5 give 0.5, not 1.0. Since both
    // factors lie in 0..1, so does each gain.
    const float m = volume_gain(master);
    return Gains{volume_gain(music) * m, volume_gain(effects) * m, volume_gain(speech) * m};
}

std::optional<fs::path> path() {
    // This variable names the file itself, not a folder, and is read without env, so even an empty
    // value is taken.
    if (const char* own = std::getenv("ZVK_SETTINGS")) return fs::path(own);
    fs::path base;
    if (auto xdg = env("XDG_CONFIG_HOME"))
        base = *xdg;
    else if (auto home = env("HOME"))
        base = fs::path(*home) / ".config";
    else
        return std::nullopt;
    return base / "zvk-remastered" / "settings.ron";
}

Settings Settings::load() {
    const auto where = path();
    if (!where) return Settings{};
    auto settings = read(*where);
    if (settings) return *settings;
    std::fprintf(stderr, "%s; the default settings are used\n", settings.error().text().c_str());
    return Settings{};
}

Result<Settings> Settings::read(const fs::path& path) {
    auto bytes = zvk_core::read_file(path);
    if (!bytes) {
        // Before the first save there is no file, so ENOENT alone counts as no settings; other
        // failures, such as a missing permission, are errors.
        if (bytes.error().code == ENOENT) return Settings{};
        return zvk_core::fail(path_error(path, bytes.error().text()));
    }
    const std::string text(bytes->begin(), bytes->end());
    // The lossy conversion changes text only where bytes are not valid UTF-8, so a difference from
    // the input shows bad bytes. Parsing the converted text instead would quietly alter the
    // strings in it.
    if (zvk_core::utf8_lossy(*bytes) != text)
        return zvk_core::fail(path_error(path, "stream did not contain valid UTF-8"));
    auto settings = parse(text);
    if (!settings) return zvk_core::fail(path_error(path, settings.error().text()));
    return settings;
}

Result<Settings> Settings::parse(std::string_view text) {
    auto doc = ron::parse(text);
    if (!doc) return zvk_core::fail(Error{doc.error().text()});
    auto settings = read_settings(*doc);
    if (!settings) return zvk_core::fail(Error{settings.error().text()});
    return *settings;
}

Result<void> Settings::save() const {
    const auto where = path();
    if (!where) return zvk_core::fail(Error{"no config folder"});
    return write(*where);
}

Result<void> Settings::write(const fs::path& path) const {
    const fs::path parent = path.parent_path();
    // A bare file name such as "settings.ron" has an empty parent, and then there is no folder to
    // make.
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) return zvk_core::fail(path_error(parent, ec.message()));
    }
    // The temporary lies beside the target, so the rename stays within one folder and can replace
    // the file in a single step. The extension is replaced, not added: custom.cfg gives
    // custom.ron.part.
    const fs::path temp = zvk_core::with_extension(path, "ron.part");
    const std::string text = to_text();
    // With the temporary as its own target, write_atomic writes and syncs
    // it (removing it on failure); the rename onto the settings path is done
    // here so that its failure names that path.
    if (auto ok = zvk_core::write_atomic(temp, temp, zvk_core::as_bytes(text)); !ok)
        return zvk_core::fail(path_error(temp, ok.error().text()));
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        // The cleanup has its own error code so that ec still holds the reason the rename failed.
        std::error_code ignored;
        fs::remove(temp, ignored);
        return zvk_core::fail(path_error(path, ec.message()));
    }
    return {};
}

std::string Settings::to_text() const {
    // A settings record is shallow and holds only writable names: the
    // writer cannot fail on it.
    return ron::write_pretty(to_value(*this)).value() + "\n";
}

}  // namespace zvk_settings
