// The web context the WebKit engines share: its data folders and the web process sandbox.
#pragma once

#include <string>

typedef struct _WebKitWebContext WebKitWebContext;

namespace nimbrel {

struct WebKitEngineOptions {
  // Where cookies (SQLite), local storage and the like are kept. Empty: nothing is kept, the
  // engines run an ephemeral session.
  std::string data_folder;
  // Where the HTTP cache is kept.
  std::string cache_folder;
  // Where downloaded files go. Empty: the user's download folder, else the home folder.
  std::string download_folder = {};
};

// Whether WebKit's web processes run inside the bubblewrap sandbox on this system.
bool SandboxAvailable();

// One web context, made on first use, so that the engines made on it share cookies, cache and
// processes.
class SharedContext {
 public:
  explicit SharedContext(WebKitEngineOptions options);
  ~SharedContext();
  SharedContext(const SharedContext&) = delete;
  SharedContext& operator=(const SharedContext&) = delete;

  WebKitWebContext* Get();

 private:
  WebKitEngineOptions options_;
  WebKitWebContext* context_ = nullptr;
};

}  // namespace nimbrel
