#include "command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace nimbrel {
namespace {

using Action = CommandLine::Action;

TEST(CommandLineTest, OptionsAndTheirOrder) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::string error;
  };
  const Case cases[] = {
      {{}, Action::kRun, ""},
      {{"--help"}, Action::kHelp, ""},
      {{"-h"}, Action::kHelp, ""},
      {{"--version"}, Action::kVersion, ""},
      {{"example.com", "--version"}, Action::kVersion, ""},
      {{"--version", "--help"}, Action::kHelp, ""},
      {{"--bogus", "--help"}, Action::kHelp, ""},
      {{"--bogus", "--version"}, Action::kVersion, ""},
      {{"example.com", "--bogus"}, Action::kRefuse, "unknown option '--bogus'"},
      {{"-x", "--also"}, Action::kRefuse, "unknown option '-x'"},
      {{"--display=:1"}, Action::kRefuse, "unknown option '--display=:1'"},
      // After "--" nothing is an option.
      {{"--", "--help"}, Action::kRun, ""},
      {{"--", "-x"}, Action::kRun, ""},
      // "-" alone is no option.
      {{"-"}, Action::kRun, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const CommandLine line = ParseCommandLine(c.arguments, "/");
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.error, c.error);
    if (c.action != Action::kRun) {
      EXPECT_TRUE(line.addresses.empty());
    }
  }
}

TEST(CommandLineTest, PrivateAsksForPrivateWindowsWhereverItStands) {
  struct Case {
    std::vector<std::string> arguments;
    bool private_windows;
    std::vector<std::string> addresses;
  };
  const Case cases[] = {
      {{"--private"}, true, {}},
      {{"--private", "example.com", "example.org"}, true, {"example.com", "example.org"}},
      {{"example.com", "--private"}, true, {"example.com"}},
      {{"example.com"}, false, {"example.com"}},
      // After "--" it is an address like any other.
      {{"--", "--private"}, false, {"--private"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const CommandLine line = ParseCommandLine(c.arguments, "/nonexistent-folder");
    EXPECT_EQ(line.action, Action::kRun);
    EXPECT_EQ(line.private_windows, c.private_windows);
    EXPECT_EQ(line.addresses, c.addresses);
  }
  EXPECT_NE(std::string(kHelpText).find("--private"), std::string::npos);
}

TEST(CommandLineTest, ExistingFilesBecomeFileAddressesAndTheRestStaysAsTyped) {
  test::TempDir folder;
  std::filesystem::create_directories(folder / "sub dir");
  folder.Write("sub dir/a b#1?.html", "<p>x</p>");
  folder.Write("100%.html", "<p>x</p>");
  folder.Write("--help", "a file whose name is an option");
  folder.Write("caf\xc3\xa9.html", "<p>x</p>");
  folder.Write("\xff.html", "<p>x</p>");  // not UTF-8
  const std::string uri_of_folder = "file://" + folder.path();

  struct Case {
    std::string argument;
    std::string address;
  };
  const Case cases[] = {
      // Relative to the folder, and absolute; every character that needs it is escaped.
      {"sub dir/a b#1?.html", uri_of_folder + "/sub%20dir/a%20b%231%3F.html"},
      {folder / "sub dir/a b#1?.html", uri_of_folder + "/sub%20dir/a%20b%231%3F.html"},
      {"./sub dir/../100%.html", uri_of_folder + "/100%25.html"},
      {"caf\xc3\xa9.html", uri_of_folder + "/caf%C3%A9.html"},
      {"\xff.html", uri_of_folder + "/%FF.html"},
      {"sub dir", uri_of_folder + "/sub%20dir"},
      // Not a file here: handed on exactly as typed.
      {"missing.html", "missing.html"},
      {"example.com", "example.com"},
      {"https://example.com/a b", "https://example.com/a b"},
      {"file:///etc/hostname", "file:///etc/hostname"},
      {"two words", "two words"},
      {"", ""},
      {"-", "-"},
      // Not a file and not UTF-8: its stray bytes escaped, the rest as typed.
      {"caf\xe9.example/\xff?q=%41", "caf%E9.example/%FF?q=%41"},
      {"\xff", "%FF"},  // a file "\xff.html" is there, but no "\xff"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(AddressOfArgument(c.argument, folder.path()), c.address);
  }

  // Several at once keep their order; "--" lets a file named like an option through.
  const CommandLine line =
      ParseCommandLine({"example.com", "sub dir", "--", "--help"}, folder.path());
  EXPECT_EQ(line.action, Action::kRun);
  EXPECT_EQ(line.addresses, (std::vector<std::string>{"example.com", uri_of_folder + "/sub%20dir",
                                                      uri_of_folder + "/--help"}));
}

TEST(CommandLineTest, BytesThatAreNotUtf8AreEscapedAndNothingElse) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"", ""},
      {"https://example.com/caf\xc3\xa9 \xe2\x82\xac%zz%41",
       "https://example.com/caf\xc3\xa9 \xe2\x82\xac%zz%41"},
      {"caf\xe9", "caf%E9"},                 // Latin-1
      {"\xc3\x28", "%C3("},                  // a lead byte without its follower
      {"a\xe2\x82", "a%E2%82"},              // cut short at the end
      {"\xe2\x82z", "%E2%82z"},              // cut short inside
      {"\xc0\xaf", "%C0%AF"},                // an overlong '/'
      {"\xed\xa0\x80", "%ED%A0%80"},         // a surrogate
      {"\xf4\x90\x80\x80", "%F4%90%80%80"},  // past U+10FFFF
      {"\x80\xbf\xfe\xff", "%80%BF%FE%FF"},  // never in UTF-8
      {std::string("a\0b", 3), "a%00b"},     // NUL
      {"\xf0\x9f\x98\x80\xff\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80%FF\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(EscapeInvalidUtf8(c.bytes), c.text);
  }
  // Escaped text is UTF-8: escaping it again changes nothing.
  for (const Case& c : cases) EXPECT_EQ(EscapeInvalidUtf8(c.text), c.text);

  const CommandLine line = ParseCommandLine({"--", "\xe9t\xe9.example"}, "/");
  EXPECT_EQ(line.addresses, std::vector<std::string>{"%E9t%E9.example"});
}

}  // namespace
}  // namespace nimbrel
