#include "browser/engine/rules/address.h"

#include <glib.h>

#include <algorithm>
#include <string_view>

namespace nimbrel {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsHex(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit);
}

bool HasBlank(std::string_view s) {
  return std::any_of(s.begin(), s.end(), IsBlank);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// "host[:port]" without the path, query or fragment.
std::string_view HostAndPort(std::string_view s) {
  return s.substr(0, s.find_first_of("/?#"));
}

// "scheme:" at the start, unless what follows the colon is only a port number ("name:8080").
bool HasScheme(std::string_view s) {
  if (s.empty() || !IsAlpha(s.front())) return false;
  const auto colon = s.find(':');
  if (colon == std::string_view::npos) return false;
  const bool scheme_chars = std::all_of(s.begin(), s.begin() + colon, [](char c) {
    return IsAlpha(c) || IsDigit(c) || c == '+' || c == '.' || c == '-';
  });
  if (!scheme_chars) return false;
  return !AllDigits(HostAndPort(s.substr(colon + 1)));
}

bool IsScriptAddress(std::string_view s) {
  constexpr std::string_view kScript = "javascript:";
  if (!HasScheme(s) || s.size() < kScript.size()) return false;
  return std::equal(kScript.begin(), kScript.end(), s.begin(),
                    [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

bool IsIPv4(std::string_view host) {
  const std::string text(host);
  return text.find(':') == std::string::npos && g_hostname_is_ip_address(text.c_str());
}

// localhost, an IPv4 address or a bracketed IPv6 address, each with an optional port.
bool IsLocalOrNumericHost(std::string_view host_port) {
  if (!host_port.empty() && host_port.front() == '[') {
    const auto close = host_port.find(']');
    if (close == std::string_view::npos) return false;
    const auto inside = host_port.substr(1, close - 1);
    const auto after = host_port.substr(close + 1);
    const bool literal = inside.find(':') != std::string_view::npos &&
                         std::all_of(inside.begin(), inside.end(),
                                     [](char c) { return IsHex(c) || c == ':' || c == '.'; });
    return literal && (after.empty() || (after.front() == ':' && AllDigits(after.substr(1))));
  }
  std::string_view host = host_port;
  const auto colon = host_port.rfind(':');
  if (colon != std::string_view::npos) {
    if (!AllDigits(host_port.substr(colon + 1))) return false;
    host = host_port.substr(0, colon);
  }
  std::string lower(host);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower == "localhost" || IsIPv4(host);
}

// A host name with a dot inside it, such as "example.com" (not ".com" or "name.").
bool HasInnerDot(std::string_view host_port) {
  const auto host = host_port.substr(0, host_port.rfind(':'));
  const auto dot = host.find('.');
  return dot != std::string_view::npos && dot > 0 && host.back() != '.';
}

// The home folder as HOME names it now (GLib's own answer is kept from its first call), else the
// user's entry in the system's list of users.
std::string HomeFolder() {
  const char* home = g_getenv("HOME");
  return home != nullptr && *home != '\0' ? home : g_get_home_dir();
}

// The file:// address of an absolute path, with what would end or change the path inside an
// address percent-encoded.
std::string FileAddress(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) return "file://" + path;  // not absolute: never asked for
  std::string address = uri;
  g_free(uri);
  return address;
}

}  // namespace

std::string InterpretAddress(const std::string& text) {
  const std::string_view t = Trim(text);
  if (t.empty() || HasScheme(t)) return std::string(t);

  if (t.front() == '/') return FileAddress(std::string(t));
  if (t == "~" || t.substr(0, 2) == "~/") {
    std::string home = HomeFolder();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    if (home == "/") home.clear();
    const std::string path = home + std::string(t.substr(1));
    return FileAddress(path.empty() ? "/" : path);
  }

  if (HasBlank(t)) return std::string(t);
  const auto host_port = HostAndPort(t);
  if (IsLocalOrNumericHost(host_port)) return "http://" + std::string(t);
  if (HasInnerDot(host_port)) return "https://" + std::string(t);
  return std::string(t);
}

Navigation ResolveNavigation(const std::string& text) {
  std::string address = InterpretAddress(text);
  if (address.empty()) return {Navigation::Kind::kNothing, ""};
  // Script from the address box or a saved list would run inside whatever page is shown, with
  // its cookies: only the page's own links may run it.
  if (IsScriptAddress(address)) return {Navigation::Kind::kNotAnAddress, address};
  if (HasScheme(address)) return {Navigation::Kind::kLoad, address};
  if (HasBlank(address)) return {Navigation::Kind::kNotAnAddress, address};
  return {Navigation::Kind::kLoad, "http://" + address};
}

}  // namespace nimbrel
