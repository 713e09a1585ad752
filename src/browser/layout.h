// Where a browser window's controls go for a given window size. All measures in twips.
#pragma once

#include <optional>

namespace nimbrel {

// The browser area starts under the three strips and runs to the bottom of the client area.
constexpr int kBrowserAreaTop = 1965;
// The left edge that the pop-up banner must respect.
constexpr int kClearLabelLeft = 14160;
// Room kept between the pop-up banner and the "Clear" label.
constexpr int kBannerGap = 60;

// The browser area's height for a client area of the given height; below zero when the window
// is too short to show any of it (the area then refuses the height and keeps its own).
constexpr int BrowserAreaHeight(int client_height) {
  return client_height - kBrowserAreaTop;
}

struct WindowMeasures {
  bool minimized = false;
  int client_width = 0;
  int client_height = 0;
  int progress_width = 0;  // the progress bar's current width
  int banner_width = 0;    // the pop-up banner's current width
};

// What the resize rule gives each control. Values may be negative; a control that cannot take
// its value refuses it and keeps its previous one, and the other steps still apply.
struct WindowLayout {
  int browser_width = 0;
  int browser_height = 0;
  int progress_left = 0;
  int status_width = 0;
  int strip_width = 0;  // the toolbar, address and status strips
  int banner_left = 0;
};

// The resize rule: nothing for a minimized window, else every control fitted to the visible
// client area, so nothing ends under the window's frame.
std::optional<WindowLayout> ResizeRule(const WindowMeasures& window);

}  // namespace nimbrel
