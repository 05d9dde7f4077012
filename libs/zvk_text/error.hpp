#pragma once
// The one error of the text library: a message that names what failed.

#include <string>

namespace zvk_text {

struct Error {
    std::string message;
    std::string text() const { return message; }
};

}  // namespace zvk_text
