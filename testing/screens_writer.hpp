#pragma once
// "Screens.lst" text for tests: screens with load-set and layer blocks.
// Words that hold separators are written quoted.

#include <string>
#include <string_view>
#include <vector>

namespace zvk_testing::screens {

struct Layer {
    std::string number{};  // written as given, so that any word can stand there
    std::string first_text{};
    std::string script_file{};
    std::string reload = "noreload";
};

struct Screen {
    std::string name{};
    std::vector<std::string> load_sets{};  // "@name" for a load-set variable
    std::vector<Layer> layers{};
    std::vector<std::string> other_words{};  // written before the blocks
};

// One word as the list reads it: quoted when empty or holding a space or a
// control byte 0x09 to 0x0D (the word must not hold a double quote then).
std::string word(std::string_view w);

// The screens, each block on lines of its own, then `end`.
std::string write(const std::vector<Screen>& screens, std::string_view end = "EOF");

}  // namespace zvk_testing::screens
