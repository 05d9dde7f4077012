/*
 * Edits a pack folder on disk: it parses and rewrites the list at textures/textures.txt, where a
 * line ties one PNG to the texture names it replaces, and copies files into the pack. No state is
 * held between calls; the list file is read afresh and written back whole. Adding a texture goes
 * through remove_texture first, so the name ends up only on the new line. remove_texture edits raw
 * lines by the index that entries reports, which works because both split the text with lines_of.
 */
#include "zvk_packs/authoring.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zvk_assets/vfs.hpp"
#include "zvk_packs/archive.hpp"
#include "zvk_packs/read_text.hpp"
#include "zvk_packs/replace_file.hpp"
#include "zvk_packs/texts.hpp"

namespace zvk_packs::authoring {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view header =
    "# The pack's textures: each PNG (relative to this file) is drawn in place of the game's textures after it.\n";

// A path that the caller or the list wrote relative to a folder of the
// pack, as a path inside it; nothing when it climbs out, or is rooted or
// names a drive (those are no paths relative to the folder).
std::optional<fs::path> inside(std::string_view relative) {
    if (!relative.empty() && (relative.front() == '/' || relative.front() == '\\')) return std::nullopt;
    if (relative.size() >= 2 && relative[1] == ':') return std::nullopt;
    auto path = archive::safe_path(relative);
    // An empty result would name the folder itself rather than something in it, so it counts as a
    // failure too.
    if (!path || path->empty()) return std::nullopt;
    return path;
}

// A fixed ASCII set, so the result depends neither on the locale nor on whether char is signed, as
// std::isspace would.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::size_t k = 0;
    while (k < s.size()) {
        while (k < s.size() && is_space(s[k]))
            ++k;
        const std::size_t start = k;
        while (k < s.size() && !is_space(s[k]))
            ++k;
        // Trailing whitespace brings k to the end with nothing after it; the check keeps that from
        // adding an empty word.
        if (k > start) out.emplace_back(s.substr(start, k - start));
    }
    return out;
}

// Lines end at each line feed, a carriage return before it dropped; a
// final line feed starts no further line.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        out.emplace_back(line);
        // Blank lines are kept so that indices match the file: "a\r\n\nb\n" gives "a", "" and "b".
        // Without a final line feed, start lands one past the size and the loop still ends.
        start = end + 1;
    }
    return out;
}

// With no '#', find returns npos and substr takes the whole line.
std::string_view before_comment(std::string_view line) { return line.substr(0, line.find('#')); }

Error at(const fs::path& path, const std::string& reason) { return Error{fmt::format("{}: {}", detail::shown(path), reason)}; }

Result<void> write_list(const fs::path& list, const std::string& text) {
    if (auto ok = detail::replace_file(list, text); !ok) return zvk_core::fail(at(list, ok.error().text()));
    return {};
}

}  // namespace

// Parses without failing: a line with no '=' ahead of its comment is skipped, and an entry may
// have no names at all. Names are normalized here, so callers must normalize a name before
// comparing it.
std::vector<ListEntry> entries(std::string_view text) {
    std::vector<ListEntry> out;
    const std::vector<std::string> lines = lines_of(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = trimmed(before_comment(lines[n]));
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // n is the zero-based index into lines_of(text), counting skipped lines too;
        // remove_texture relies on that to find the line again.
        ListEntry e{n, std::string(trimmed(line.substr(0, eq))), {}};
        for (const std::string& w : words(line.substr(eq + 1)))
            e.names.push_back(zvk_assets::vfs::normalize(w));
        out.push_back(std::move(e));
    }
    return out;
}

fs::path texture_list(const fs::path& pack_dir) { return pack_dir / "textures" / "textures.txt"; }

// Builds the path from the name alone, without touching the disk. Empty, "." and ".." parts are
// dropped, so "..\cars\a.fsh" becomes textures/cars/a.png.
fs::path texture_png(const fs::path& pack_dir, std::string_view texture) {
    std::string name(texture);
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.size() >= 4 && (name.ends_with(".fsh") || name.ends_with(".FSH"))) name.resize(name.size() - 4);
    fs::path out = pack_dir / "textures";
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part != ".." && part != "." && !part.empty()) out /= part;
        start = end + 1;
    }
    return out.replace_extension("png");
}

// Takes the texture off each line that names it and rewrites the list. The returned path is a PNG
// that no remaining line uses; the file itself is left in place for the caller to handle. A list
// that can't be read counts as nothing to remove, not as an error.
Result<std::optional<fs::path>> remove_texture(const fs::path& pack_dir, std::string_view texture) {
    const fs::path list = texture_list(pack_dir);
    auto read = detail::read_text(list);
    if (!read) return std::optional<fs::path>();
    const std::string key = zvk_assets::vfs::normalize(texture);
    std::vector<std::string> lines = lines_of(*read);
    std::vector<bool> emptied(lines.size(), false);
    std::optional<std::string> candidate;
    for (const ListEntry& e : entries(*read)) {
        if (std::find(e.names.begin(), e.names.end(), key) == e.names.end()) continue;
        const std::string_view line = lines[e.line];
        std::vector<std::string> kept;
        // The first '=' in the raw line is the one entries split at, since entries accepts a line
        // only if '=' comes before any '#'. Words are compared normalized but kept as they were
        // spelled.
        for (std::string& w : words(before_comment(line.substr(line.find('=') + 1))))
            if (zvk_assets::vfs::normalize(w) != key) kept.push_back(std::move(w));
        if (kept.empty()) {
            // The line is only marked here; erasing it now would shift the indices that later
            // entries refer to.
            emptied[e.line] = true;
            candidate = e.png;
            continue;
        }
        // Only lines that lose a name are rebuilt, and they lose their trailing comment and
        // original spacing. Removing B from "a.png = A B # x" leaves "a.png = A".
        std::string rebuilt = e.png + " =";
        for (const std::string& w : kept)
            rebuilt += " " + w;
        lines[e.line] = std::move(rebuilt);
    }
    std::string text;
    bool first = true;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (emptied[n]) continue;
        if (!first) text += '\n';
        text += lines[n];
        first = false;
    }
    text += '\n';
    if (auto ok = write_list(list, text); !ok) return zvk_core::fail(ok.error());

    if (!candidate) return std::optional<fs::path>();
    // The new text is parsed again because another line may still draw from the same PNG, in which
    // case it must not be reported as unused.
    for (const ListEntry& e : entries(text))
        if (e.png == *candidate) return std::optional<fs::path>();
    // A line that points outside the textures folder is not followed.
    const auto png = inside(*candidate);
    if (!png) return std::optional<fs::path>();
    return std::optional<fs::path>(pack_dir / "textures" / *png);
}

Result<void> add_texture(const fs::path& pack_dir, std::string_view texture, const fs::path& png) {
    const fs::path list = texture_list(pack_dir);
    const fs::path folder = pack_dir / "textures";
    const fs::path relative = png.lexically_normal().lexically_relative(folder.lexically_normal());
    // The check is purely lexical. An empty result means no relative path exists, ".." means the
    // PNG lies elsewhere, and "." is the folder itself. It runs before the list is touched, so a
    // refused PNG changes nothing.
    if (relative.empty() || *relative.begin() == ".." || relative == ".")
        return zvk_core::fail(
            Error{fmt::format("{} is not under {}", detail::shown(png), detail::shown(folder))});
    std::string relative_text = detail::shown(relative);
    std::replace(relative_text.begin(), relative_text.end(), '\\', '/');

    if (auto removed = remove_texture(pack_dir, texture); !removed) return zvk_core::fail(removed.error());
    // Must be read after the removal, which may have rewritten the file. A missing list starts
    // from the header; any other read failure stops here, so an existing list isn't replaced by a
    // fresh one.
    auto read = detail::read_text_if_there(list);
    if (!read) return zvk_core::fail(read.error());
    std::string text = *read ? std::move(**read) : std::string(header);
    if (!text.empty() && !text.ends_with('\n')) text += '\n';
    text += fmt::format("{} = {}\n", relative_text, texture);

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return zvk_core::fail(at(folder, ec.message()));
    return write_list(list, text);
}

Result<fs::path> add_file(const fs::path& pack_dir, std::string_view relative, const fs::path& source) {
    const auto path = inside(relative);
    if (!path) return zvk_core::fail(at(pack_dir, fmt::format("{} points outside the pack", relative)));
    const fs::path dest = pack_dir / *path;
    std::error_code ec;
    fs::create_directories(dest.parent_path(), ec);
    if (ec) return zvk_core::fail(at(dest.parent_path(), ec.message()));
    // Copied beside the destination and renamed over it, so that a copy cut
    // short (a full disk) leaves the file that was there whole.
    fs::path temp = dest;
    // Appends to the file name, so a.png is copied to a.png.part in the same folder, which keeps
    // the rename within one directory.
    temp += ".part";
    fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        // A separate code, so that the cleanup doesn't overwrite the error in ec that is reported
        // next.
        std::error_code ignored;
        fs::remove(temp, ignored);
        return zvk_core::fail(at(source, ec.message()));
    }
    fs::rename(temp, dest, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return zvk_core::fail(at(dest, ec.message()));
    }
    return dest;
}

}  // namespace zvk_packs::authoring
