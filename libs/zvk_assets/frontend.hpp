#pragma once
// The front end's resource table: which file of the game data a script's
// resource id names, with the choices (one file per language, per team...)
// that scripts select at run time, and the search that finds the file for
// one resource name.
//
// Threads: the table is filled once and then only read, on the main thread;
// `chosen` is shared and changed through `refresh_choices` while the rest
// stays as it is, so `path_in_script` and `refresh_choices` must not overlap.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_core/flat_map.hpp"
#include "zvk_core/text_hash.hpp"

namespace zvk_assets::frontend {

// Resource kinds as the scripts' resource records number them.
inline constexpr std::uint32_t kTexture = 0;
inline constexpr std::uint32_t kFont = 1;
inline constexpr std::uint32_t kModel = 4;
inline constexpr std::uint32_t kPlainFile = 5;  // a wipe file, for one
inline constexpr std::uint32_t kPuppet = 6;

// (folder, path): a place where a resource's file exists.
using Candidate = std::pair<std::string, std::string>;
// (script key, resource id).
using ScriptKey = std::pair<std::uint32_t, std::uint32_t>;

// Built once and then read, the tables keyed by numbers are sorted arrays.
template <class T>
using ById = zvk_core::FlatMap<std::uint32_t, T>;
template <class T>
using ByScript = zvk_core::FlatMap<ScriptKey, T>;
// Resource group to its folders, in order.
using Folders = zvk_core::TextMap<std::vector<std::string>>;
// Lower-case file name to every path ending in it.
using FileIndex = zvk_core::TextMap<std::vector<std::string>>;

struct Found {
    std::vector<Candidate> candidates;  // when the file is in two or more folders of its group
    std::string name;                   // lower case, matched against a path found by id; empty when unused
    std::optional<std::string> path;
    bool operator==(const Found&) const = default;
};

struct Alternatives {
    std::uint32_t script_index = 0;  // in the script machine
    std::uint32_t choice_key = 0;
    std::vector<Found> found;  // one per alternative
    bool operator==(const Alternatives&) const = default;
};

// Asked with a folder name: whether that folder is the one to use.
using Accept = std::function<bool(std::string_view folder)>;
// (script index, choice key) to the alternative in use, if any.
using Chooser = std::function<std::optional<std::size_t>(std::uint32_t script_index, std::uint32_t choice_key)>;
// Runs a script's choice function: (script number, export name hash) to its
// result, or none when the call failed.
using LoaderRunner = std::function<std::optional<std::uint32_t>(std::uint32_t script, std::uint32_t hash)>;

struct Resources {
    ById<std::string> paths;
    ById<std::uint32_t> kinds;
    ById<std::vector<std::uint32_t>> choices;  // one id per choice column
    ById<std::vector<Candidate>> candidates;   // folder order
    ByScript<Found> found;
    ByScript<std::vector<std::uint32_t>> script_choices;
    Folders folders;
    FileIndex by_file;
    ByScript<Alternatives> alternatives;
    // The alternative in use; shared, so that copies of the table agree.
    std::shared_ptr<ByScript<std::size_t>> chosen = std::make_shared<ByScript<std::size_t>>();

    // The table of every resource of `scripts` (script objects, numbered by
    // position): each resource's file found in `fs`, its choice function run
    // once through `runner` (none runs when it is empty). Scripts that do not
    // read are passed over; nothing is read from `fs` but its index.
    static Resources build_in(const vfs::Vfs& fs, std::span<const std::vector<std::uint8_t>> scripts,
                              const LoaderRunner& runner,
                              const std::map<std::string, std::vector<std::string>>& folders);

    std::optional<std::string> path(std::uint32_t id, std::uint8_t column) const;
    std::optional<std::string> path_in(std::uint32_t id, std::uint8_t column, const Accept& accept) const;
    std::optional<std::string> path_in_script(std::uint32_t script, std::uint32_t id, std::uint8_t column,
                                              const Accept& accept) const;
    // `path_in_script` accepting no folder.
    std::optional<std::string> path_of(std::uint32_t script, std::uint32_t id, std::uint8_t column) const;
    std::optional<std::string> texture(const vfs::Vfs& fs, std::string_view group, std::string_view file) const;
    // Asks the chooser for every entry of `alternatives`, in key order;
    // true when any stored choice changed.
    bool refresh_choices(const Chooser& chooser) const;
};

Found resolve(const vfs::Vfs& fs, const Folders& folders, const FileIndex& by_file, std::string_view group,
              std::string_view file, std::uint32_t kind);

}  // namespace zvk_assets::frontend
