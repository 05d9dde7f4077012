/*
 * Words an End or an Error by its kind, filling in only the field that kind carries: reason, tick
 * or detail.
 */
#include "zvk_net/session/errors.hpp"

#include <fmt/format.h>

namespace zvk_net::session {

std::string End::text() const {
    switch (kind) {
    case Kind::Left:
        return fmt::format("the other player left ({})", reason);
    case Kind::Lost:
        return "the connection was lost";
    case Kind::OutOfStep:
        return fmt::format("the two games went out of step at frame {}", tick);
    // Leaves the switch for the closing return, which also words a kind that has no case of its
    // own.
    case Kind::Closed:
        break;
    }
    return "closed";
}

std::string Error::text() const {
    switch (kind) {
    case Kind::Io:
        return detail;
    case Kind::NoMachine:
        return fmt::format("no machine at {}", detail);
    case Kind::NoAnswer:
        return fmt::format("no answer: {}", detail);
    case Kind::Refused:
        return fmt::format("refused: {}", detail);
    // Ignores detail, which files_differ() leaves empty.
    case Kind::FilesDiffer:
        return "the two games' files differ (another edition, or other gameplay packs)";
    case Kind::Setup:
        break;
    }
    return fmt::format("the match could not be set up: {}", detail);
}

}  // namespace zvk_net::session
