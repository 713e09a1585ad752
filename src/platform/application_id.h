// The browser's name on the desktop: its session-bus name, the name of its desktop file and of
// its icon in the icon theme.
#pragma once

namespace nimbrel {

inline constexpr char kApplicationId[] = "org.nimbrel.Browser";

}  // namespace nimbrel
