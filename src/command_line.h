// What the browser is asked to do on its command line:
// `nimbrel [--private] [ADDRESS-OR-FILE...]`.
// Pure: no GTK.
#pragma once

#include <string>
#include <vector>

namespace nimbrel {

struct CommandLine {
  enum class Action {
    kRun,      // open `addresses` (none: the start-up page, as ever)
    kHelp,     // print kHelpText and end with 0
    kVersion,  // print VersionText() and end with 0
    kRefuse,   // print `error` and a pointer to --help on standard error, end with 2
  };
  Action action = Action::kRun;
  std::vector<std::string> addresses;
  // --private: the addresses (or, with none, one window) open in private windows.
  bool private_windows = false;
  std::string error;
};

// Reads the arguments that follow the program's name. Relative file paths start from `folder`.
// "--help" (or "-h"), then "--version", win over everything else wherever they stand; any
// other argument that begins with "-" (but "-" alone) is an unknown option, unless it follows
// "--".
CommandLine ParseCommandLine(const std::vector<std::string>& arguments, const std::string& folder);

// An argument as the address the browser opens: the path of an existing file or folder
// (absolute, or relative to `folder`) becomes its file:// address; anything else is handed on
// as it was typed, as the address box would hand it to the engine, its bytes that are not
// UTF-8 escaped (EscapeInvalidUtf8).
std::string AddressOfArgument(const std::string& argument, const std::string& folder);

// The bytes as text: each byte that is not part of valid UTF-8 becomes %XX (upper-case hex);
// everything else, '%' included, stays as it was. The address box and the engine take only
// UTF-8, and an address in a legacy encoding is still one a server may understand.
std::string EscapeInvalidUtf8(const std::string& bytes);

extern const char kHelpText[];
std::string VersionText();

}  // namespace nimbrel
