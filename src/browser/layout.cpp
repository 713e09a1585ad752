#include "browser/layout.h"

#include <algorithm>

namespace nimbrel {

namespace {
// The status label's left edge, which its width is measured from.
constexpr int kStatusLabelLeft = 5880;
}  // namespace

std::optional<WindowLayout> ResizeRule(const WindowMeasures& window) {
  if (window.minimized) return std::nullopt;
  WindowLayout layout;
  layout.browser_width = window.client_width;
  layout.browser_height = BrowserAreaHeight(window.client_height);
  layout.progress_left = window.client_width - window.progress_width;
  layout.status_width = window.client_width - kStatusLabelLeft;
  layout.strip_width = window.client_width;
  // Right-aligned in the address strip, but never over the "Clear" label.
  layout.banner_left =
      std::min(window.client_width, kClearLabelLeft - kBannerGap) - window.banner_width;
  return layout;
}

}  // namespace nimbrel
