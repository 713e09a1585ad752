// The caption for any title: valid UTF-8 without hidden characters, the title's own visible
// characters in order, and at most kCaptionTitleLimit of them before a closing "…".
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "browser/caption.h"
#include "fuzz_support.h"
#include "platform/visible_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nimbrel;
  const std::string title(reinterpret_cast<const char*>(data), size);
  const std::string caption = CaptionTitle(title);
  fuzz::Check(fuzz::IsVisibleUtf8(caption), "a caption is valid UTF-8 without hidden characters");

  const std::string visible = VisibleText(title);
  fuzz::Check(fuzz::IsVisibleUtf8(visible), "visible text is valid UTF-8 without hidden ones");
  // A title that is already valid loses its hidden characters and nothing else.
  if (g_utf8_validate(title.data(), static_cast<gssize>(title.size()), nullptr)) {
    std::string kept;
    for (const char* at = title.data(); at < title.data() + title.size();) {
      const char* next = g_utf8_next_char(at);
      if (!fuzz::IsHiddenCharacter(g_utf8_get_char(at))) kept.append(at, next);
      at = next;
    }
    fuzz::Check(visible == kept, "only hidden characters are removed from valid text");
  }

  const auto Length = [](const std::string& text) {
    return static_cast<std::size_t>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
  };
  const std::string ellipsis = "…";
  if (Length(visible) <= kCaptionTitleLimit) {
    fuzz::Check(caption == visible, "a short enough title is shown whole");
  } else {
    fuzz::Check(Length(caption) == kCaptionTitleLimit + 1 && caption.ends_with(ellipsis) &&
                    visible.starts_with(caption.substr(0, caption.size() - ellipsis.size())),
                "a long title is cut after the limit's characters and ends in an ellipsis");
  }
  return 0;
}
