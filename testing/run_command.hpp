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

}  // namespace zvk_testing
