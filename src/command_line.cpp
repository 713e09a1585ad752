/*
 * Turns the arguments after the program's name into a CommandLine and supplies the help and
 * version texts. ParseCommandLine settles every option in one pass and hands each other argument
 * to AddressOfArgument, which turns an existing path into a file URI and otherwise falls back to
 * EscapeInvalidUtf8.
 */
#include "command_line.h"

#include <glib.h>

#include <memory>

namespace nimbrel {

const char kHelpText[] =
    "Usage: nimbrel [--private] [ADDRESS-OR-FILE...]\n"
    "A small web browser.\n"
    "\n"
    "The first address opens in the main window instead of the start-up page, every further\n"
    "one in a new browser window. The path of an existing file opens that file; anything\n"
    "else is read as if typed into the address box. When Nimbrel is already running, the\n"
    "running browser opens them, each in a new window. More than 20 new windows at once are\n"
    "asked for first.\n"
    "\n"
    "      --private  open the addresses (or, with none, one window) in private windows,\n"
    "                 which keep no cookies, cache or history once the last one closes\n"
    "  -h, --help     show this help and end\n"
    "      --version  show the version and end\n"
    "      --         what follows is an address or a file, even if it begins with '-'\n";

std::string VersionText() {
  return std::string("nimbrel ") + NIMBREL_VERSION + "\n";
}

std::string EscapeInvalidUtf8(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  const char* rest = bytes.data();
  const char* const end = bytes.data() + bytes.size();
  while (rest < end) {
    const gchar* valid_end = nullptr;
    // g_utf8_validate stops at the first byte that does not begin a complete UTF-8 sequence; the
    // valid run is kept, that one byte is escaped and the scan resumes just after it, so "caf\xE9"
    // gives "caf%E9".
    g_utf8_validate(rest, end - rest, &valid_end);
    text.append(rest, valid_end);
    if (valid_end == end) break;
    const auto byte = static_cast<unsigned char>(*valid_end);
    text += {'%', kHex[byte >> 4], kHex[byte & 0xF]};
    rest = valid_end + 1;
  }
  return text;
}

std::string AddressOfArgument(const std::string& argument, const std::string& folder) {
  // An empty argument stays empty: canonicalized against `folder`, it would name that existing
  // folder and open it.
  if (argument.empty()) return argument;
  const std::unique_ptr<gchar, decltype(&g_free)> path(
      g_canonicalize_filename(argument.c_str(), folder.c_str()), &g_free);
  if (!g_file_test(path.get(), G_FILE_TEST_EXISTS)) return EscapeInvalidUtf8(argument);
  const std::unique_ptr<gchar, decltype(&g_free)> uri(
      g_filename_to_uri(path.get(), nullptr, nullptr), &g_free);
  // g_filename_to_uri returns null when it cannot convert the path, and the argument is then used
  // as typed.
  return uri ? std::string(uri.get()) : EscapeInvalidUtf8(argument);
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments, const std::string& folder) {
  CommandLine line;
  bool options_ended = false;
  for (const std::string& argument : arguments) {
    // Only the first "--" ends options; a later one is taken as an address.
    if (!options_ended && argument == "--") {
      options_ended = true;
    } else if (!options_ended && (argument == "--help" || argument == "-h")) {
      return CommandLine{CommandLine::Action::kHelp, {}, false, {}};
    } else if (!options_ended && argument == "--version") {
      // --version replaces an earlier unknown-option refusal, but a later unknown option cannot
      // replace it, since only kRun becomes kRefuse; for the same reason only the first unknown
      // option is reported.
      line.action = CommandLine::Action::kVersion;
      line.error.clear();
    } else if (!options_ended && argument == "--private") {
      line.private_windows = true;
    } else if (!options_ended && argument.size() > 1 && argument[0] == '-') {
      if (line.action == CommandLine::Action::kRun) {
        line.action = CommandLine::Action::kRefuse;
        line.error = "unknown option '" + argument + "'";
      }
    } else {
      line.addresses.push_back(AddressOfArgument(argument, folder));
    }
  }
  // So "--version page.html" prints the version and opens nothing.
  if (line.action != CommandLine::Action::kRun) line.addresses.clear();
  return line;
}

}  // namespace nimbrel
