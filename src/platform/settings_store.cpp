#include "platform/settings_store.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/failure.h"
#include "platform/files.h"

namespace nimbrel {

namespace {

// The store holds a handful of strings: anything larger is not its file.
constexpr std::size_t kStoreCap = 1 * kMiB;

using KeyFilePtr = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

KeyFilePtr NewKeyFile() {
  return KeyFilePtr(g_key_file_new(), &g_key_file_free);
}

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

bool IsUtf8(std::string_view text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

bool HasAny(std::string_view text, std::string_view chars) {
  return text.find_first_of(chars) != std::string_view::npos;
}

bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsControl);
}

// Why the file cannot hold these names; empty when it can.
std::string NameTrouble(const std::string& app, const std::string& section,
                        const std::string& key) {
  if (app.empty() || app == "." || app == ".." || HasAny(app, std::string_view("/\0", 2)))
    return "the application name \"" + app + "\" cannot name a folder";
  if (section.empty() || !IsUtf8(section) || HasAny(section, "[]") || HasControl(section))
    return "the section name \"" + section + "\" cannot be stored";
  if (key.empty() || !IsUtf8(key) || HasAny(key, "=[]") || HasControl(key) || key.front() == '#' ||
      key.front() == ' ' || key.back() == ' ')
    return "the key name \"" + key + "\" cannot be stored";
  return {};
}

constexpr std::string_view kHex = "0123456789ABCDEF";

// The value as the file holds it: one line of UTF-8 text that the file's reader gives back
// unchanged. Backslash, line ends, tabs, every other control character, a leading blank and
// every byte outside valid UTF-8 are written as escapes.
std::string Escape(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  const auto hex = [&escaped](unsigned char byte) {
    escaped += "\\x";
    escaped += kHex[byte >> 4];
    escaped += kHex[byte & 0xF];
  };
  for (std::size_t at = 0; at < value.size();) {
    const char* valid_end = nullptr;
    g_utf8_validate(value.data() + at, static_cast<gssize>(value.size() - at), &valid_end);
    const std::size_t valid = static_cast<std::size_t>(valid_end - (value.data() + at));
    for (std::size_t i = at; i < at + valid; ++i) {
      const char c = value[i];
      if (c == '\\')
        escaped += "\\\\";
      else if (c == '\n')
        escaped += "\\n";
      else if (c == '\t')
        escaped += "\\t";
      else if (c == '\r')
        escaped += "\\r";
      else if (c == ' ' && i == 0)
        escaped += "\\s";
      else if (IsControl(c))
        hex(static_cast<unsigned char>(c));
      else
        escaped += c;
    }
    at += valid;
    if (at < value.size()) hex(static_cast<unsigned char>(value[at++]));  // NUL or not UTF-8
  }
  return escaped;
}

int HexDigit(char c) {
  const auto at = kHex.find(static_cast<char>(g_ascii_toupper(c)));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Reads back what Escape wrote, and the escapes of files written by earlier versions; an
// escape it does not know stays as it is.
std::string Unescape(std::string_view raw) {
  std::string value;
  value.reserve(raw.size());
  for (std::size_t at = 0; at < raw.size(); ++at) {
    if (raw[at] != '\\' || at + 1 == raw.size()) {
      value += raw[at];
      continue;
    }
    const char code = raw[at + 1];
    if (code == 'x' && at + 3 < raw.size() && HexDigit(raw[at + 2]) >= 0 &&
        HexDigit(raw[at + 3]) >= 0) {
      value += static_cast<char>(HexDigit(raw[at + 2]) * 16 + HexDigit(raw[at + 3]));
      at += 3;
      continue;
    }
    switch (code) {
      case '\\':
        value += '\\';
        break;
      case 'n':
        value += '\n';
        break;
      case 't':
        value += '\t';
        break;
      case 'r':
        value += '\r';
        break;
      case 's':
        value += ' ';
        break;
      default:
        value += '\\';
        value += code;
        break;
    }
    ++at;
  }
  return value;
}

bool Load(GKeyFile* file, const std::string& bytes) {
  return g_key_file_load_from_data(file, bytes.data(), bytes.size(), G_KEY_FILE_KEEP_COMMENTS,
                                   nullptr);
}

}  // namespace

SettingsStore::SettingsStore(std::string root) : root_(std::move(root)) {}

std::string SettingsStore::FilePath(const std::string& app) const {
  return root_ + "/" + app + "/settings.ini";
}

std::string SettingsStore::GetSetting(const std::string& app, const std::string& section,
                                      const std::string& key, const std::string& def) const {
  if (const std::string trouble = NameTrouble(app, section, key); !trouble.empty())
    throw Failure("Cannot read the settings in " + FilePath(app) + ": " + trouble);
  std::string bytes;
  if (!ReadRegularFile(FilePath(app), kStoreCap, bytes).ok()) return def;
  auto file = NewKeyFile();
  if (!Load(file.get(), bytes)) return def;
  gchar* raw = g_key_file_get_value(file.get(), section.c_str(), key.c_str(), nullptr);
  if (raw == nullptr) return def;
  const std::unique_ptr<gchar, decltype(&g_free)> owned(raw, &g_free);
  if (!IsUtf8(raw)) return def;  // not written by this store
  return Unescape(raw);
}

void SettingsStore::SaveSetting(const std::string& app, const std::string& section,
                                const std::string& key, const std::string& value) {
  const std::string path = FilePath(app);
  const auto fail = [&path](const std::string& reason) {
    throw Failure("Cannot save the settings to " + path + ": " + reason);
  };
  if (const std::string trouble = NameTrouble(app, section, key); !trouble.empty()) fail(trouble);
  const std::string folder = root_ + "/" + app;
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) fail(g_strerror(errno));

  // Keep what else the file holds. A file that is there but cannot be read may hold all of it:
  // it is never replaced.
  std::string bytes;
  const FileRead read = ReadRegularFile(path, kStoreCap, bytes);
  if (read.outcome == FileRead::Outcome::kUnreadable)
    fail("the file there cannot be read (" + read.reason + "), so it is left as it is");
  auto file = NewKeyFile();
  if (read.ok() && !Load(file.get(), bytes)) {
    // Read but not understood: kept for the user, and a new file is begun.
    ReplaceFile(path + ".damaged", bytes, 0600);
    file = NewKeyFile();
  }
  g_key_file_set_value(file.get(), section.c_str(), key.c_str(), Escape(value).c_str());

  gsize length = 0;
  gchar* data = g_key_file_to_data(file.get(), &length, nullptr);
  const std::unique_ptr<gchar, decltype(&g_free)> owned(data, &g_free);
  // A file the store would refuse to read back is not written.
  if (length > kStoreCap) fail("the settings would be larger than 1 MiB");
  ReplaceFile(path, std::string_view(data, length), 0600);
}

}  // namespace nimbrel
