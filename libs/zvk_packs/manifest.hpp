#pragma once
// A pack's manifest, "pack.ron": who made the pack, what it changes, which
// builds it is made for and which packs it needs or excludes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_packs/error.hpp"

namespace zvk_packs {

// The version of this build, against which manifests' `engine`
// requirements are tested.
inline constexpr std::string_view engine_version = "0.1.4";

enum class Kind { Visual, Gameplay };

// The authors' statement for sharing a pack through the store.
struct Declaration {
    bool own_work = false;
    bool recipes = false;
    std::string licence;
    std::string credits;

    // The first part the store needs that is missing, or nothing.
    std::optional<std::string> missing() const;

    bool operator==(const Declaration&) const = default;
};

struct Manifest {
    std::string id;
    std::string name;
    std::string version;
    std::vector<std::string> authors;
    std::string description;
    Kind kind = Kind::Visual;
    std::string engine;  // a version requirement; blank means any build
    std::optional<std::string> source;
    std::vector<std::string> requires_;  // "requires" in the file; a keyword here
    std::vector<std::string> conflicts;
    std::optional<Declaration> declaration;

    // Version "0.1.0", engine ">=" and this build's version; not validated.
    static Manifest make(std::string id, std::string name);

    // Reads the text and validates the result: the error is the reader's
    // (with its line and column) or the failing check's.
    static Result<Manifest> parse(std::string_view text);

    // The file's text, ending in a line feed.
    std::string to_text() const;

    // The first failing check: id rule, name, version, engine.
    Result<void> validate() const;

    // True when this build satisfies `engine`; an unreadable requirement
    // does not fit.
    bool fits_engine() const;

    bool operator==(const Manifest&) const = default;
};

// "author.name": two or more non-empty parts joined by dots, each of
// a-z, 0-9, "-" and "_".
bool valid_id(std::string_view text);

}  // namespace zvk_packs
