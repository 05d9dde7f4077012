#pragma once
// The failure of a store call made for the account: the store no longer
// takes the token (401), or any other failure as a ready-to-show text.

#include <string>
#include <utility>

namespace zvk_launcher::account {

struct Fail {
    enum class Kind { SignedOut, Message };
    Kind kind = Kind::Message;
    std::string message{};  // Message only

    static Fail signed_out() { return {Kind::SignedOut, {}}; }
    static Fail with(std::string text) { return {Kind::Message, std::move(text)}; }

    std::string text() const { return kind == Kind::SignedOut ? "You're signed out; log in again." : message; }
};

}  // namespace zvk_launcher::account
