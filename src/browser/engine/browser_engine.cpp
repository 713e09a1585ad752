#include "browser/engine/browser_engine.h"

#include "platform/failure.h"
#include "platform/twips.h"

namespace nimbrel {

void BrowserEngine::SetWidth(int twips) {
  if (twips < 0)
    throw Failure("the browser area cannot be " + std::to_string(twips) + " twips wide");
  width_ = twips;
  widget().set_size_request(Px(width_), Px(height_));
}

void BrowserEngine::SetHeight(int twips) {
  if (twips < 0)
    throw Failure("the browser area cannot be " + std::to_string(twips) + " twips high");
  height_ = twips;
  widget().set_size_request(Px(width_), Px(height_));
}

}  // namespace nimbrel
