#pragma once
// Runs a shell command for a test (arguments already quoted) and gathers
// its standard output and standard error together.

#include <string>

namespace zvk_testing {

struct CommandResult {
    int status = -1;  // as pclose returns it; 0 is success
    std::string output;
};

CommandResult run_command(const std::string& command);

// The word in single quotes for the shell, its own single quotes escaped.
std::string shell_quoted(const std::string& word);

// Whether the shell finds the program on the PATH.
bool have_program(const std::string& name);

}  // namespace zvk_testing
