#pragma once
// Runs a shell command for a test (arguments already quoted) and gathers
// its standard output and standard error together.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zvk_testing {

struct CommandResult {
    int status = -1;  // as pclose returns it; 0 is success
    std::string output;
};

CommandResult run_command(const std::string& command);

// The same with the command's standard input fed from `next`, called until
// it gives nothing; a command that stops reading early ends the feeding
// (without a SIGPIPE) and its status tells why.
CommandResult run_command_feeding(const std::string& command, const std::function<std::span<const std::uint8_t>()>& next);

// The word in single quotes for the shell, its own single quotes escaped.
std::string shell_quoted(const std::string& word);

// Whether the shell finds the program on the PATH.
bool have_program(const std::string& name);

// The start of a shell line that runs `program` as a player would, in
// `folder`, with a home, a pack library and a settings file of its own
// there and the `env` settings besides; it ends in exec, so that the
// process is the program itself. Leak checks are off: the software GPU
// driver's own allocations outlive its unloading, where no suppression can
// name them. The caller adds the program's words.
std::string program_line(const std::string& program, const std::filesystem::path& folder,
                         const std::vector<std::pair<std::string, std::string>>& env = {});

}  // namespace zvk_testing
