// Waiting in tests: run the main loop until something happens, with a timeout. No sleeps.
#pragma once

#include <chrono>
#include <functional>

namespace nimbrel::test {

// Runs the GLib main loop until `done` is true or `timeout` passes; returns whether it was. `done`
// is asked once before each round and never after the last, so it may act (click until the page
// takes the click).
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Runs every event that is pending now (and those they queue at once).
void RunPending();

}  // namespace nimbrel::test
