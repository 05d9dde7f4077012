#pragma once
// Why online play ends, and why setting it up failed, each with the text
// the player sees.

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace zvk_net::session {

// The host's Bye when the joiner's match checksum is not its own; the
// joiner takes it as FilesDiffer.
inline constexpr std::string_view files_differ_reason = "the two games' files differ";

struct End {
    enum class Kind { Left, Lost, OutOfStep, Closed };
    Kind kind = Kind::Closed;
    std::string reason;      // Left: the other player's reason
    std::uint32_t tick = 0;  // OutOfStep: the earliest tick whose checksums differed

    static End left(std::string reason) { return {Kind::Left, std::move(reason), 0}; }
    static End lost() { return {Kind::Lost, {}, 0}; }
    static End out_of_step(std::uint32_t tick) { return {Kind::OutOfStep, {}, tick}; }
    static End closed() { return {Kind::Closed, {}, 0}; }
    std::string text() const;
    bool operator==(const End&) const = default;
};

struct Error {
    enum class Kind { Io, NoMachine, NoAnswer, Refused, FilesDiffer, Setup };
    Kind kind = Kind::Io;
    // Io: the system's text; NoMachine: the address; NoAnswer: what did not
    // answer; Refused: the peer's reason; Setup: the caller's text.
    std::string detail;
    std::error_code code;  // Io only

    static Error io(std::error_code code) { return {Kind::Io, code.message(), code}; }
    static Error no_machine(std::string address) { return {Kind::NoMachine, std::move(address), {}}; }
    static Error no_answer(std::string what) { return {Kind::NoAnswer, std::move(what), {}}; }
    static Error refused(std::string reason) { return {Kind::Refused, std::move(reason), {}}; }
    static Error files_differ() { return {Kind::FilesDiffer, {}, {}}; }
    static Error setup(std::string text) { return {Kind::Setup, std::move(text), {}}; }
    std::string text() const;
    bool operator==(const Error&) const = default;
};

}  // namespace zvk_net::session
