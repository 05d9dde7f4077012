/*
 * Turns the command line into one call: no arguments open the window, otherwise the first word and
 * the argument count together pick a tool, whose result becomes the exit status. A known word with
 * the wrong number of arguments falls through to the usage text, just like an unknown word.
 */
#include "zvk_launcher/main.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zvk_launcher/app/window.hpp"
#include "zvk_launcher/tools.hpp"

namespace zvk_launcher {

namespace {

constexpr const char* kUsage =
    "zvk-launcher [check-exe FILE | check-game DIR | import EXE DIR | hashes DIR ID NAME | check-updates | "
    "check-link LINK]";

int usage() {
    fmt::print(stderr, "{}\n", kUsage);
    return 2;
}


}  // namespace

void fail(std::string_view text) {
    fmt::print(stderr, "zvk-launcher: {}\n", text);
    std::exit(1);
}

int main(int argc, char** argv) {
    // Skips the program name; with argc 0 both ends are argv, so the list is empty.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    const std::size_t n = args.size();
    if (n == 0) return app::open_window();
    const std::string& word = args[0];
    if (n == 1 && word == "check-updates") return tools::check_updates();
    if (n == 2 && word == "check-exe") return tools::check_exe(args[1]);
    if (n == 2 && word == "check-game") return tools::check_game(args[1]);
    if (n == 2 && word == "check-link") return tools::check_link(args[1]);
    if (n == 3 && word == "import") return tools::import(args[1], args[2]);
    // The name may be several unquoted words: "hashes DIR 7 Red Team" passes "Red Team".
    if (n >= 4 && word == "hashes") {
        std::string name = args[3];
        for (std::size_t i = 4; i < n; ++i) name += " " + args[i];
        return tools::hashes(args[1], args[2], name);
    }
    return usage();
}

}  // namespace zvk_launcher
