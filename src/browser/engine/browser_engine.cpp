/*
 * Gives each permission its wording, answers a PageQuestion at most once, and checks the browser
 * area's sizes. Answer, Withdraw and the destructor all go through answered_, which the first
 * answer empties.
 */
#include "browser/engine/browser_engine.h"

#include <utility>

#include "platform/failure.h"
#include "platform/twips.h"

namespace nimbrel {

std::string PermissionText(Permission what) {
  switch (what) {
    case Permission::Notifications:
      return "show notifications";
    case Permission::Location:
      return "know your location";
    case Permission::Camera:
      return "use your camera";
    case Permission::Microphone:
      return "use your microphone";
    case Permission::CameraAndMicrophone:
      return "use your camera and microphone";
    case Permission::ScreenSharing:
      return "share your screen";
    case Permission::ClipboardRead:
      return "read your clipboard";
    case Permission::PointerLock:
      return "hide and lock your mouse pointer";
    case Permission::StorageAccess:
      return "use its cookies and stored data on this site";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "do something that needs your permission";
}

PageQuestion::PageQuestion(std::function<void(bool yes)> answered)
    : answered_(std::move(answered)) {}

PageQuestion::~PageQuestion() {
  Guarded([&] { Answer(false); });
}

void PageQuestion::Answer(bool yes) {
  // Emptying answered_ before calling it makes Open false at once, so a second Answer, even from
  // inside the callback, does nothing.
  if (auto answered = std::exchange(answered_, nullptr)) answered(yes);
}

void PageQuestion::Withdraw() {
  // An already answered question raises no Withdrawn.
  if (!Open()) return;
  Answer(false);
  Withdrawn.emit();
}

void BrowserEngine::SetWidth(int twips) {
  // Zero is accepted; only negative sizes are refused.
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
