// WebKit's downloads, put through the downloads part and told to the engine whose page started
// each one. WebKit makes the one request of each download and writes its data; we name the file.
#pragma once

#include <string>

#include "browser/engine/browser_engine.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

namespace nimbrel {

// Takes over the downloads of `context` for as long as it lives: each goes into `folder` (empty:
// the user's download folder, or the home folder when there is none) under a safe, free name,
// through a hidden temporary file. Partial files an earlier run left there are removed when the
// first context of the run is watched.
void WatchDownloads(WebKitWebContext* context, const std::string& folder);

// Has `view` download what it cannot show and what the server sends as an attachment, and
// tells `engine` of the downloads its pages start. Null detaches the engine (it is going away);
// the news of downloads its pages started then goes to another attached engine.
void AttachDownloads(WebKitWebView* view, BrowserEngine* engine);

// The downloads of `view`'s context that are still running.
int RunningDownloads(WebKitWebView* view);
// Cancels them all and waits a little for WebKit to let go of their files; every partial file
// is removed.
void CancelDownloads(WebKitWebView* view);
// The downloads of every web context still running (the private windows' and the others'), and
// cancelling them all.
int RunningDownloadsEverywhere();
void CancelDownloadsEverywhere();
// Cancels one of them, if it still runs; its partial file is removed once WebKit lets go of it.
void CancelDownload(WebKitWebView* view, int id);

}  // namespace nimbrel
