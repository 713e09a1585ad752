// A page's permission requests: asked through the window, answered later from its box.
#include <webkit2/webkit2.h>

#include <optional>

#include "browser/engine/webkit/page_requests.h"
#include "platform/failure.h"

namespace nimbrel {

struct PageRequests::Permissions {
  static PageRequests& Of(gpointer self) { return *static_cast<PageRequests*>(self); }

  static gboolean Permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self) {
    std::optional<nimbrel::Permission> what;
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
      what = Permission::Notifications;
    } else if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
      what = Permission::Location;
    } else if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
      auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
      const bool audio = webkit_user_media_permission_is_for_audio_device(media);
      const bool video = webkit_user_media_permission_is_for_video_device(media);
      if (webkit_user_media_permission_is_for_display_device(media))
        what = Permission::ScreenSharing;
      else if (audio && video)
        what = Permission::CameraAndMicrophone;
      else if (video)
        what = Permission::Camera;
      else if (audio)
        what = Permission::Microphone;
    } else if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
      what = Permission::ClipboardRead;
    } else if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
      what = Permission::PointerLock;
    } else if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) {
      what = Permission::StorageAccess;
    }
    if (!what) return FALSE;  // WebKit denies what we do not ask about
    // Answered later, from the window's question; a question nobody keeps denies it.
    Guarded([&] { Of(self).AskPermission(request, SiteOf(webkit_web_view_get_uri(view)), *what); });
    return TRUE;
  }
};

void PageRequests::ConnectPermissions() {
  // A page allowed to notify is shown by WebKit's own "show-notification" handler, left
  // connected: it hands the notification to the desktop's notification service and tells the
  // page it was shown. Without such a service it is dropped quietly.
  Connect("permission-request", G_CALLBACK(Permissions::Permission));
}

void PageRequests::AskPermission(WebKitPermissionRequest* request, const std::string& site,
                                 Permission what) {
  g_object_ref(request);
  auto question = std::make_shared<PageQuestion>([request](bool allow) {
    if (allow)
      webkit_permission_request_allow(request);
    else
      webkit_permission_request_deny(request);
    g_object_unref(request);
  });
  std::erase_if(permissions_, [](const auto& asked) { return asked.expired(); });
  permissions_.push_back(question);
  engine_.PermissionRequest(site, what, question);
}

}  // namespace nimbrel
