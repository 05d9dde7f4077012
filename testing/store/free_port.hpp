#pragma once
// A loopback TCP port that was free a moment ago, for a server started as
// a separate program that cannot be asked for the port it chose.

namespace zvk_testing {

int free_port();

}  // namespace zvk_testing
