// A session bus of the test's own: a bus daemon that starts no services by itself, so that only
// what the test puts on it is there.
#pragma once

#include <glib.h>

#include <string>

namespace nimbrel::test {

// Starts the bus daemon, sets `pid` to its process and gives its address. Throws
// std::runtime_error when it cannot start.
std::string StartPrivateBus(GPid& pid);
// Ends the bus daemon `pid`, if any, and sets `pid` to 0.
void StopPrivateBus(GPid& pid);

}  // namespace nimbrel::test
