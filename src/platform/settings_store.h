// The per-user settings store: string values by application name, section and key.
#pragma once

#include <string>

namespace nimbrel {

// Each application name has one key file, `<root>/<application name>/settings.ini`, with the
// section as group and the key as key. Values come back exactly as they were written.
class SettingsStore {
 public:
  // `root` is the user's configuration folder (GLib's user config dir in the program).
  explicit SettingsStore(std::string root);

  // The value stored under the three names, or `def` when there is none. A store file that is
  // missing, unreadable or damaged reads as nothing stored; it is never rewritten by a read.
  std::string GetSetting(const std::string& app, const std::string& section, const std::string& key,
                         const std::string& def) const;

  // Replaces the value under the three names, keeping everything else in the file. The file is
  // written atomically. Throws Failure naming the file and the reason when it cannot be saved.
  void SaveSetting(const std::string& app, const std::string& section, const std::string& key,
                   const std::string& value);

  std::string FilePath(const std::string& app) const;

 private:
  std::string root_;
};

}  // namespace nimbrel
