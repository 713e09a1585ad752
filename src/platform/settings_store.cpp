#include "platform/settings_store.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <memory>

#include "platform/failure.h"

namespace nimbrel {

namespace {

using KeyFilePtr = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

KeyFilePtr NewKeyFile() {
  return KeyFilePtr(g_key_file_new(), &g_key_file_free);
}

struct ErrorText {
  GError* error = nullptr;
  ~ErrorText() { g_clear_error(&error); }
  std::string text() const { return error ? error->message : "unknown error"; }
};

}  // namespace

SettingsStore::SettingsStore(std::string root) : root_(std::move(root)) {}

std::string SettingsStore::FilePath(const std::string& app) const {
  return root_ + "/" + app + "/settings.ini";
}

std::string SettingsStore::GetSetting(const std::string& app, const std::string& section,
                                      const std::string& key, const std::string& def) const {
  auto file = NewKeyFile();
  if (!g_key_file_load_from_file(file.get(), FilePath(app).c_str(), G_KEY_FILE_KEEP_COMMENTS,
                                 nullptr))
    return def;
  gchar* value = g_key_file_get_string(file.get(), section.c_str(), key.c_str(), nullptr);
  if (value == nullptr) return def;
  std::string result = value;
  g_free(value);
  return result;
}

void SettingsStore::SaveSetting(const std::string& app, const std::string& section,
                                const std::string& key, const std::string& value) {
  const std::string path = FilePath(app);
  const std::string folder = root_ + "/" + app;
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    throw Failure("Cannot save the settings to " + path + ": " + g_strerror(errno));

  // Keep what else the file holds; a file that cannot be read any more is replaced.
  auto file = NewKeyFile();
  g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
  // Text of the store is UTF-8; anything else would not come back as written.
  if (!g_utf8_validate(value.c_str(), static_cast<gssize>(value.size()), nullptr) ||
      value.find('\0') != std::string::npos)
    throw Failure("Cannot save the settings to " + path + ": the text is not valid UTF-8");
  g_key_file_set_string(file.get(), section.c_str(), key.c_str(), value.c_str());

  ErrorText error;
  if (!g_key_file_save_to_file(file.get(), path.c_str(), &error.error))
    throw Failure("Cannot save the settings to " + path + ": " + error.text());
}

}  // namespace nimbrel
