// The web context the WebKit engines share: its data folders and the web process sandbox.
#pragma once

#include <memory>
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

// Everything the browser sets on a web context before its first page, the same for the shared
// context and the private windows' one: the web process sandbox and process settings, and the
// downloads.
void SetUpContext(WebKitWebContext* context, const WebKitEngineOptions& options);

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

// The private windows' web context: ephemeral (cookies, cache and storage in memory only), made
// on first use and shared by every engine that holds it; it goes, and its website data with
// it, when the last of them lets go.
class PrivateContext {
 public:
  explicit PrivateContext(WebKitEngineOptions options);
  PrivateContext(const PrivateContext&) = delete;
  PrivateContext& operator=(const PrivateContext&) = delete;

  std::shared_ptr<WebKitWebContext> Get();

 private:
  WebKitEngineOptions options_;
  std::weak_ptr<WebKitWebContext> context_;
};

}  // namespace nimbrel
