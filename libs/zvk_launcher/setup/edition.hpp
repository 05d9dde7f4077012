#pragma once
// The edition lists: per known edition of the old game, the SHA-256 of
// every file the remaster reads and of its executable builds. One list
// ships compiled in; the checks take the editions as an argument so that
// other lists can stand in.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_launcher/error.hpp"

namespace zvk_launcher::setup {

struct Edition {
    std::string id;    // also the name of its folder in the library
    std::string name;  // for display
    std::map<std::string, std::string> files;  // normalised name -> lower-case digest
    std::vector<std::string> unwrapped;  // digests of unprotected executables
    std::vector<std::string> retail;     // digests of copy-protected executables

    // Errors: "line {}: {}" (the line without its comment, trimmed) or
    // "no `edition` line".
    static Result<Edition> parse(std::string_view text);

    // The speech languages of the edition's "…/dat.dat" files, in name
    // order (a language once).
    std::vector<std::string> languages() const;
};

// The text of the list that ships.
std::string_view shipped_text();

// The shipped editions, parsed afresh. They always parse; a list that did
// not would be a fault of the build, which ends the program.
std::vector<Edition> shipped();

}  // namespace zvk_launcher::setup
