// The settings store gives back exactly what was written, and survives damaged files.
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/failure.h"
#include "support/failure.h"
#include "support/fifo.h"
#include "support/temp_dir.h"

namespace nimbrel::test {
namespace {

// The application name holds a space, and the file path check below expects the folder named with
// it as given.
const std::string kApp = "Nimbrel Browser";

// Each value is saved under one key, then read back from the store that wrote it and from a fresh
// store on the same folder. A value kept only in memory therefore cannot pass.
TEST(SettingsStore, ValuesComeBackExactly) {
  TempDir root;
  SettingsStore store(root.path());
  // The list covers what a key file's text form could alter: surrounding spaces, comment and group
  // markers, backslashes and escape-like text, line breaks, control characters and bytes that are
  // not UTF-8. The NUL value is built with an explicit length of 12 so both NULs are part of it,
  // since a plain literal would end at the first.
  const std::vector<std::string> values = {
      "", " ", "   ", " leading", "trailing ", "\tboth\t ", "http://example.com/?a=1&b=2#x", "a=b",
      "#not a comment", ";nor this", "[not a group]", "back\\slash\\", "\\n stays", "grüße 日本 😀",
      "line\nbreak", "quote\"s'", std::string(5000, 'x'),
      // Every control character, NUL included, anywhere.
      "\fform feed first", "\v\f\x01\x1b[31m\x7f", std::string("nul\0inside\0", 12),
      "trailing form feed\f", " \t\n\r ",
      // Escapes of the file's own, written as text.
      "\\x41 \\s \\\\",
      // Bytes that are not UTF-8.
      "caf\xe9 \xff\xfe \xe2\x82"};
  for (const auto& value : values) {
    SCOPED_TRACE(value);
    store.SaveSetting(kApp, "Settings", "Start-Up Page", value);
    // "<default>" and "?" differ from every value in the list, so getting either back means the
    // save was lost.
    EXPECT_EQ(store.GetSetting(kApp, "Settings", "Start-Up Page", "<default>"), value);
    // A second store on the same folder reads the same: it was really written.
    EXPECT_EQ(SettingsStore(root.path()).GetSetting(kApp, "Settings", "Start-Up Page", "?"), value);
  }
}

// A missing file, a missing key in an existing group, a missing group and another application's
// name each give the caller's default, including an empty default.
TEST(SettingsStore, NothingStoredGivesTheDefault) {
  TempDir root;
  SettingsStore store(root.path());
  EXPECT_EQ(store.GetSetting(kApp, "Settings", "Start-Up Page", ""), "");
  store.SaveSetting(kApp, "Settings", "Other", "x");
  EXPECT_EQ(store.GetSetting(kApp, "Settings", "Start-Up Page", "dflt"), "dflt");
  EXPECT_EQ(store.GetSetting(kApp, "Elsewhere", "Other", "dflt"), "dflt");
  EXPECT_EQ(store.GetSetting("Another App", "Settings", "Other", "dflt"), "dflt");
}

TEST(SettingsStore, KeepsTheFileInTheApplicationsFolder) {
  TempDir root;
  SettingsStore store(root.path());
  store.SaveSetting(kApp, "Settings", "Start-Up Page", "about:blank");
  // The file lies at the root joined with the application name and settings.ini. It exists after
  // the first save, so saving creates the application's folder.
  EXPECT_EQ(store.FilePath(kApp), root / "Nimbrel Browser/settings.ini");
  EXPECT_TRUE(root.Exists("Nimbrel Browser/settings.ini"));
  // Saving a second key and then rewriting the first must keep the second, so a save replaces one
  // key and leaves the others in the file.
  store.SaveSetting(kApp, "Settings", "Other", "kept");
  store.SaveSetting(kApp, "Settings", "Start-Up Page", "new");
  EXPECT_EQ(store.GetSetting(kApp, "Settings", "Other", ""), "kept");
}

// Each damaged content gets a fresh folder: a key outside any group, an unclosed group header, raw
// binary bytes, and a value that is not UTF-8. Every one reads as nothing stored, and the read
// leaves the file's bytes as they were.
TEST(SettingsStore, DamagedOrUnreadableFilesReadAsNothingStored) {
  const std::vector<std::string> damaged = {"no group at all\n", "[Settings\nStart-Up Page=x\n",
                                            std::string("\0\x01\xff", 3),
                                            "[Settings]\nStart-Up Page=\xff\xfe\n"};
  for (const auto& content : damaged) {
    TempDir root;
    std::filesystem::create_directories(root / kApp);
    root.Write(kApp + "/settings.ini", content);
    SettingsStore store(root.path());
    EXPECT_EQ(store.GetSetting(kApp, "Settings", "Start-Up Page", "dflt"), "dflt");
    EXPECT_EQ(root.Read(kApp + "/settings.ini"), content) << "a read never rewrites the file";
  }
  TempDir root;
  // A folder at the file's path reads the same way, giving the default rather than a failure.
  std::filesystem::create_directories(root / (kApp + "/settings.ini"));  // a folder, not a file
  EXPECT_EQ(SettingsStore(root.path()).GetSetting(kApp, "Settings", "Start-Up Page", "d"), "d");
}

// When the path holds something the store must not read or overwrite, a read gives the default. A
// save fails with the path and the reason in its message, the thing at the path keeps its type,
// and no .damaged copy is made.
TEST(SettingsStore, AFileThereButUnreadableIsNeverReplaced) {
  const struct {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;
  } cases[] = {
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); },
       "not a regular file"},
      {"a link to a device",
       [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "not a regular file"},
      {"larger than 1 MiB",
       [](const std::string& p) {
         std::ofstream(p) << "[Settings]\nStart-Up Page=kept\n";
         // The file is valid text padded with zero bytes to 1048577 bytes, one over 1 MiB. It is
         // refused for its size alone, and its readable "kept" is never returned.
         std::filesystem::resize_file(p, (1u << 20) + 1);
       },
       "larger than 1 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    SettingsStore store(root.path());
    const std::string path = store.FilePath(kApp);
    std::filesystem::create_directories(root / kApp);
    c.make(path);
    // symlink_status does not follow a link, so comparing its type before and after shows whether
    // the link itself was replaced.
    const auto before = std::filesystem::symlink_status(path);
    EXPECT_EQ(store.GetSetting(kApp, "Settings", "Start-Up Page", "dflt"), "dflt");

    const std::optional<std::string> reason =
        FailureReason([&] { store.SaveSetting(kApp, "Settings", "Start-Up Page", "new"); });
    ASSERT_TRUE(reason.has_value()) << "the save should have failed";
    EXPECT_NE(reason->find(path), std::string::npos) << *reason;
    EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason;
    const auto after = std::filesystem::symlink_status(path);
    EXPECT_EQ(after.type(), before.type());
    EXPECT_FALSE(root.Exists(kApp + "/settings.ini.damaged"));
  }
}

// Opening a FIFO for reading blocks until a writer comes. Neither the read nor the failed save may
// wait on it, which rescued() reports, and the FIFO must still be at the path afterwards.
TEST(SettingsStore, APipeIsNeitherWaitedOnNorReplaced) {
  TempDir root;
  SettingsStore store(root.path());
  std::filesystem::create_directories(root / kApp);
  FifoWatchdog fifo({store.FilePath(kApp)});
  ASSERT_TRUE(fifo.made());
  EXPECT_EQ(store.GetSetting(kApp, "Settings", "Start-Up Page", "dflt"), "dflt");
  EXPECT_THROW(store.SaveSetting(kApp, "Settings", "Start-Up Page", "new"), Failure);
  EXPECT_FALSE(fifo.rescued()) << "the store waited on the pipe";
  EXPECT_TRUE(std::filesystem::is_fifo(store.FilePath(kApp)));
}

// A file the store cannot parse does not make the save fail. Its bytes are kept in
// settings.ini.damaged and the new file holds the saved value. The second save finds a file it
// understands, so the .damaged copy stays as it was.
TEST(SettingsStore, AFileNotUnderstoodIsKeptBesideTheNewOne) {
  TempDir root;
  SettingsStore store(root.path());
  std::filesystem::create_directories(root / kApp);
  const std::string damaged = "no group at all\nStart-Up Page=old\n";
  root.Write(kApp + "/settings.ini", damaged);
  store.SaveSetting(kApp, "Settings", "Start-Up Page", "new");
  EXPECT_EQ(root.Read(kApp + "/settings.ini.damaged"), damaged);
  EXPECT_EQ(store.GetSetting(kApp, "Settings", "Start-Up Page", ""), "new");
  // A file that is understood is simply updated.
  store.SaveSetting(kApp, "Settings", "Start-Up Page", "newer");
  EXPECT_EQ(root.Read(kApp + "/settings.ini.damaged"), damaged);
  EXPECT_EQ(store.GetSetting(kApp, "Settings", "Start-Up Page", ""), "newer");
}

// Section and key names the key file's syntax could not hold must fail rather than be stored under
// a changed name. These include empty names, brackets, =, a leading #, leading or trailing spaces,
// line breaks, control bytes, NUL and bytes that are not UTF-8. The failure must name the file's
// path and leave the file byte for byte as it was.
TEST(SettingsStore, ANameTheFileCannotHoldFailsInsteadOfBeingDropped) {
  const struct {
    std::string section;
    std::string key;
  } cases[] = {
      {"", "k"},
      {"a]b", "k"},
      {"a[b", "k"},
      {"a\nb", "k"},
      {"a\x01", "k"},
      {"\xff", "k"},
      {"S", ""},
      {"S", "a=b"},
      {"S", "a[b]"},
      {"S", " lead"},
      {"S", "trail "},
      {"S", "#comment"},
      {"S", "line\nbreak"},
      {"S", "\xfe"},
      {"S", std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section + " / " + c.key);
    TempDir root;
    SettingsStore store(root.path());
    // A first valid save creates the file, so the comparison after the refused save has real
    // content to match.
    store.SaveSetting(kApp, "Settings", "Start-Up Page", "kept");
    const std::string file = root.Read(kApp + "/settings.ini");
    const std::optional<std::string> reason =
        FailureReason([&] { store.SaveSetting(kApp, c.section, c.key, "v"); });
    ASSERT_TRUE(reason.has_value()) << "the name was dropped without a failure";
    EXPECT_NE(reason->find(store.FilePath(kApp)), std::string::npos) << *reason;
    EXPECT_EQ(root.Read(kApp + "/settings.ini"), file);
  }
  // Names a key file can hold are stored and read back.
  TempDir root;
  SettingsStore store(root.path());
  // Spaces inside a name, dots, hyphens and non-ASCII UTF-8 are names the file can hold.
  store.SaveSetting(kApp, "Sec tion ü", "Key-name.with spaces ü", "v");
  EXPECT_EQ(store.GetSetting(kApp, "Sec tion ü", "Key-name.with spaces ü", ""), "v");
}

TEST(SettingsStore, FailedSaveNamesTheFileAndTheReason) {
  TempDir root;
  // A regular file occupies the application folder's place, so creating the folder fails. The
  // reason must hold the file's path and a ": " before the cause, and the blocking file must keep
  // its text.
  root.Write(kApp, "a file where the folder should be");
  SettingsStore store(root.path());
  try {
    store.SaveSetting(kApp, "Settings", "Start-Up Page", "x");
    FAIL() << "the save should have failed";
  } catch (const Failure& failure) {
    const std::string what = failure.what();
    EXPECT_NE(what.find(store.FilePath(kApp)), std::string::npos) << what;
    EXPECT_NE(what.find(": "), std::string::npos) << what;
  }
  EXPECT_EQ(root.Read(kApp), "a file where the folder should be");
}

}  // namespace
}  // namespace nimbrel::test
