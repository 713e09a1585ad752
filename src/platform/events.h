// Letting pending user-interface events run from inside a handler.
#pragma once

namespace nimbrel {

// Runs the events that are pending now, and what they queue at once, then returns.
void DoEvents();

}  // namespace nimbrel
