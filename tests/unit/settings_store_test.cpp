// The settings store gives back exactly what was written, and survives damaged files.
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/failure.h"
#include "support/temp_dir.h"

namespace nimbrel::test {
namespace {

const std::string kApp = "Nimbrel Browser";

TEST(SettingsStore, ValuesComeBackExactly) {
  TempDir root;
  SettingsStore store(root.path());
  const std::vector<std::string> values = {"",
                                           " ",
                                           "   ",
                                           " leading",
                                           "trailing ",
                                           "\tboth\t ",
                                           "http://example.com/?a=1&b=2#x",
                                           "a=b",
                                           "#not a comment",
                                           ";nor this",
                                           "[not a group]",
                                           "back\\slash\\",
                                           "\\n stays",
                                           "grüße 日本 😀",
                                           "line\nbreak",
                                           "quote\"s'",
                                           std::string(5000, 'x')};
  for (const auto& value : values) {
    SCOPED_TRACE(value);
    store.SaveSetting(kApp, "Settings", "Start-Up Page", value);
    EXPECT_EQ(store.GetSetting(kApp, "Settings", "Start-Up Page", "<default>"), value);
    // A second store on the same folder reads the same: it was really written.
    EXPECT_EQ(SettingsStore(root.path()).GetSetting(kApp, "Settings", "Start-Up Page", "?"), value);
  }
}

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
  EXPECT_EQ(store.FilePath(kApp), root / "Nimbrel Browser/settings.ini");
  EXPECT_TRUE(root.Exists("Nimbrel Browser/settings.ini"));
  store.SaveSetting(kApp, "Settings", "Other", "kept");
  store.SaveSetting(kApp, "Settings", "Start-Up Page", "new");
  EXPECT_EQ(store.GetSetting(kApp, "Settings", "Other", ""), "kept");
}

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
  std::filesystem::create_directories(root / (kApp + "/settings.ini"));  // a folder, not a file
  EXPECT_EQ(SettingsStore(root.path()).GetSetting(kApp, "Settings", "Start-Up Page", "d"), "d");
}

TEST(SettingsStore, FailedSaveNamesTheFileAndTheReason) {
  TempDir root;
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
