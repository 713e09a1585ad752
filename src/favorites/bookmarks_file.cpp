/*
 * Reads and writes bookmarks files in the Netscape HTML format. ReadBookmarksHtml checks the size,
 * the DOCTYPE and NUL bytes in that order, then walks every tag, skipping comments, and passes
 * each A tag's href through DecodeReferences, Trimmed and Kept. BookmarksHtml writes the same
 * format back, escaping each address, and AddressesToAdd picks out the imported addresses that are
 * new.
 */
#include "favorites/bookmarks_file.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <unordered_set>

#include "browser/address_box.h"

namespace nimbrel {

namespace {

const std::string_view kDoctype = "<!DOCTYPE NETSCAPE-Bookmark-file-1>";

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// The text with the character references it holds replaced by their characters; a reference we
// do not know stays as it was.
std::string DecodeReferences(std::string_view text) {
  static const struct {
    std::string_view name;
    std::string_view character;
  } kNamed[] = {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"},
                {"nbsp", "\xC2\xA0"}};
  std::string decoded;
  decoded.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const std::size_t end = c == '&' ? text.find(';', i + 1) : std::string_view::npos;
    // A '&' with no ';' within twelve bytes is plain text, so a stray ampersand in a query does
    // not swallow the rest of the address.
    if (end == std::string_view::npos || end - i > 12) {
      decoded += c;
      ++i;
      continue;
    }
    const std::string_view name = text.substr(i + 1, end - i - 1);
    std::optional<std::string> character;
    // Numeric references: "&#38;" is decimal, "&#x26;" hex; "&#" alone, or "&#x;" with no digits,
    // is left as text.
    if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits(name.substr(hex ? 2 : 1));
      const bool valid = !digits.empty() && std::all_of(digits.begin(), digits.end(), [&](char d) {
        return hex ? std::isxdigit(static_cast<unsigned char>(d)) != 0
                   : std::isdigit(static_cast<unsigned char>(d)) != 0;
      });
      if (valid) {
        const unsigned long code = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
        // strtoul saturates on overflow, which this range check rejects along with zero;
        // g_unichar_validate also rejects surrogates.
        if (code > 0 && code <= 0x10FFFF && g_unichar_validate(static_cast<gunichar>(code))) {
          char utf8[6];
          character = std::string(utf8, g_unichar_to_utf8(static_cast<gunichar>(code), utf8));
        }
      }
    } else {
      // Names match whatever their case: "&AMP;" decodes like "&amp;".
      for (const auto& named : kNamed)
        if (EqualsIgnoringCase(name, named.name)) character = std::string(named.character);
    }
    if (character) {
      decoded += *character;
      i = end + 1;
    } else {
      // An unknown reference gives up only its '&'; the name and ';' after it are copied on later
      // turns.
      decoded += c;
      ++i;
    }
  }
  return decoded;
}

// The value of attribute `wanted` in a tag's attribute text, undecoded; none when absent.
std::optional<std::string_view> Attribute(std::string_view attributes, std::string_view wanted) {
  std::size_t i = 0;
  while (i < attributes.size()) {
    while (i < attributes.size() && (IsSpace(attributes[i]) || attributes[i] == '/')) ++i;
    const std::size_t name_start = i;
    while (i < attributes.size() && !IsSpace(attributes[i]) && attributes[i] != '=' &&
           attributes[i] != '/')
      ++i;
    const std::string_view name = attributes.substr(name_start, i - name_start);
    while (i < attributes.size() && IsSpace(attributes[i])) ++i;
    std::string_view value;
    if (i < attributes.size() && attributes[i] == '=') {
      ++i;
      while (i < attributes.size() && IsSpace(attributes[i])) ++i;
      if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
        const char quote = attributes[i++];
        // An unclosed quote takes the rest of the tag as the value, and i then lands past the end,
        // which ends the loop.
        const std::size_t end = std::min(attributes.find(quote, i), attributes.size());
        value = attributes.substr(i, end - i);
        i = end + 1;
      } else {
        const std::size_t start = i;
        while (i < attributes.size() && !IsSpace(attributes[i])) ++i;
        value = attributes.substr(start, i - start);
      }
    }
    // The first attribute of that name wins: in HREF='a' href='b' the value is a.
    if (!name.empty() && EqualsIgnoringCase(name, wanted)) return value;
  }
  return std::nullopt;
}

// Whether an address from a bookmarks file is one to keep as a favorite: a web or file address
// the address box can hold, nothing a script or a browser's own pages would run.
bool Kept(const std::string& address) {
  if (address.empty() || !AddressBoxHolds(address)) return false;
  if (!g_utf8_validate(address.data(), static_cast<gssize>(address.size()), nullptr)) return false;
  // Control characters anywhere in the address, tab and newline included, reject it.
  if (std::any_of(address.begin(), address.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
      }))
    return false;
  // The scheme is everything before the first colon, compared without case: "HTTP:" is kept, while
  // "javascript:" or a bare host name with no colon is not.
  const std::size_t colon = address.find(':');
  if (colon == std::string::npos) return false;
  const std::string_view scheme(address.data(), colon);
  for (const std::string_view kept : {"http", "https", "ftp", "file"})
    if (EqualsIgnoringCase(scheme, kept)) return true;
  return false;
}

std::string Trimmed(std::string text) {
  const auto first = std::find_if_not(text.begin(), text.end(), IsSpace);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), IsSpace).base();
  return first < last ? std::string(first, last) : std::string();
}

// Single quotes stay as they are: BookmarksHtml puts values only in double quotes.
std::string Escaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace

BookmarksRead ReadBookmarksHtml(std::string_view text) {
  BookmarksRead read;
  // Every refusal drops the addresses found so far and returns a copy of the result.
  auto refuse = [&](BookmarksRead::Outcome outcome, std::string reason) {
    read.outcome = outcome;
    read.reason = std::move(reason);
    read.addresses.clear();
    return read;
  };
  if (text.size() > kBookmarksFileCap)
    return refuse(BookmarksRead::Outcome::kDamaged,
                  "larger than " + std::to_string(kBookmarksFileCap >> 20) + " MiB");
  std::string_view rest = text;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);  // a byte order mark
  while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
  // The DOCTYPE's blanks and case vary between browsers.
  std::string doctype;
  // The DOCTYPE is what precedes the first '>', with every blank dropped and letters lowered, so
  // "<!doctype netscape-bookmark-file-1 >" matches; with no '>' it is empty and never matches.
  for (const char c : rest.substr(0, rest.find('>') == std::string_view::npos ? 0 : rest.find('>') + 1))
    if (!IsSpace(c)) doctype += Lower(c);
  std::string wanted;
  for (const char c : kDoctype)
    if (!IsSpace(c)) wanted += Lower(c);
  if (doctype != wanted) return refuse(BookmarksRead::Outcome::kNotBookmarks, "not a bookmarks file");
  // Checked after the DOCTYPE, so a file that is not a bookmarks file is reported as such even
  // when it holds NUL bytes.
  if (text.find('\0') != std::string_view::npos)
    return refuse(BookmarksRead::Outcome::kDamaged, "damaged (it holds NUL bytes)");

  std::size_t i = 0;
  while ((i = text.find('<', i)) != std::string_view::npos) {
    // A commented-out link is skipped whole and never imported.
    if (text.substr(i, 4) == "<!--") {
      const std::size_t end = text.find("-->", i + 4);
      if (end == std::string_view::npos)
        return refuse(BookmarksRead::Outcome::kDamaged, "damaged (a comment is not closed)");
      i = end + 3;
      continue;
    }
    const std::size_t close = text.find('>', i);
    if (close == std::string_view::npos)
      return refuse(BookmarksRead::Outcome::kDamaged, "damaged (it ends inside a tag)");
    const std::string_view tag = text.substr(i + 1, close - i - 1);
    std::size_t name_end = 0;
    // The tag's name is its leading letters and digits, so "</A>" has an empty name and "ABBR" is
    // not "A".
    while (name_end < tag.size() && std::isalnum(static_cast<unsigned char>(tag[name_end])))
      ++name_end;
    i = close + 1;
    if (!EqualsIgnoringCase(tag.substr(0, name_end), "a")) continue;
    const auto href = Attribute(tag.substr(name_end), "href");
    if (!href) continue;
    // Decoded before trimming, so a blank written as a reference such as "&#32;" at either end is
    // trimmed too.
    const std::string address = Trimmed(DecodeReferences(*href));
    // Repeats within one file are all kept here; AddressesToAdd drops them.
    if (Kept(address)) read.addresses.push_back(address);
  }
  return read;
}

std::string BookmarksHtml(const std::vector<std::string>& addresses) {
  std::string html(kDoctype);
  html +=
      "\n<!-- Favorites exported by Nimbrel. -->\n"
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
      "<TITLE>Bookmarks</TITLE>\n"
      "<H1>Bookmarks</H1>\n"
      "<DL><p>\n";
  for (const std::string& address : addresses) {
    // Invalid UTF-8 becomes U+FFFD, so the file matches the charset its META line declares.
    const std::unique_ptr<gchar, decltype(&g_free)> valid(
        g_utf8_make_valid(address.data(), static_cast<gssize>(address.size())), &g_free);
    const std::string text = Escaped(valid.get());
    html += "    <DT><A HREF=\"" + text + "\">" + text + "</A>\n";
  }
  html += "</DL><p>\n";
  return html;
}

std::vector<std::string> AddressesToAdd(const std::vector<std::string>& existing,
                                        const std::vector<std::string>& imported) {
  std::unordered_set<std::string> seen(existing.begin(), existing.end());
  std::vector<std::string> added;
  // insert reports false for an address already seen, among the existing ones or earlier in
  // `imported`, and the order is kept: existing {a} and imported {b, a, b} give {b}.
  for (const std::string& address : imported)
    if (seen.insert(address).second) added.push_back(address);
  return added;
}

}  // namespace nimbrel
