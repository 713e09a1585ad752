// The per-user settings store: string values by application name, section and key.
#pragma once

#include <string>

namespace nimbrel {

// Each application name has one key file, `<root>/<application name>/settings.ini`, with the
// section as group and the key as key. Values come back byte for byte as they were written.
class SettingsStore {
 public:
  // `root` is the user's configuration folder (GLib's user config dir in the program).
  explicit SettingsStore(std::string root);

  // The value stored under the three names, or `def` when there is none. A store file that is
  // missing, unreadable (not a regular file, larger than 1 MiB, no permission) or damaged reads
  // as nothing stored; it is never rewritten by a read. Throws Failure for a name the file
  // cannot hold (see SaveSetting).
  std::string GetSetting(const std::string& app, const std::string& section, const std::string& key,
                         const std::string& def) const;

  // Replaces the value under the three names, keeping everything else in the file; any bytes
  // may be stored. The file is written atomically. Throws Failure naming the file and the
  // reason when it cannot be saved: also when a store file is there but cannot be read (it is
  // then left as it is, never replaced), and when a name is one the file cannot hold (an empty
  // name, a section with '[', ']' or a control character, a key with '=', '[', ']', a control
  // character, a leading '#' or blanks at either end, text that is not UTF-8). A file that
  // could be read but not understood is kept beside the new one as `settings.ini.damaged`.
  void SaveSetting(const std::string& app, const std::string& section, const std::string& key,
                   const std::string& value);

  std::string FilePath(const std::string& app) const;

 private:
  std::string root_;
};

}  // namespace nimbrel
