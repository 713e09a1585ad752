// The desktop's programs as the browser asks them for a file: the default program for its type,
// and the file manager over the session bus, or the folder's default program when no file
// manager answers. Both are the test's own: a file manager on a private bus, and a program that
// writes down each address it is started with.
#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/failure.h"
#include "support/file_manager_service.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace nimbrel::test {
namespace {

using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The default program for plain text and for folders, named in the test's own configuration
// (never the user's: the suite sets both folders), for as long as it lives.
class RecordingProgram {
 public:
  RecordingProgram()
      : desktop_file_(std::string(g_get_user_data_dir()) + "/applications/" + kId),
        defaults_(std::string(g_get_user_config_dir()) + "/mimeapps.list") {
    folder_.Write("record", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + folder_ / "started" + "'\n");
    chmod((folder_ / "record").c_str(), 0755);
    g_mkdir_with_parents((std::string(g_get_user_data_dir()) + "/applications").c_str(), 0755);
    g_mkdir_with_parents(g_get_user_config_dir(), 0755);
    std::ofstream(desktop_file_) << "[Desktop Entry]\nType=Application\nName=Recorder\nExec="
                                 << folder_ / "record"
                                 << " %u\nMimeType=text/plain;inode/directory;\nNoDisplay=true\n";
    std::ofstream(defaults_) << "[Default Applications]\ntext/plain=" << kId
                             << "\ninode/directory=" << kId << "\n";
    // GIO keeps its view of the installed programs, and learns of new ones from a file monitor
    // on a thread of its own: in a process that asked before, it takes a moment.
    EXPECT_TRUE(WaitUntil([] { return IsDefault("text/plain") && IsDefault("inode/directory"); }))
        << "GIO does not take the test's program as the default";
  }
  ~RecordingProgram() {
    std::remove(desktop_file_.c_str());
    std::remove(defaults_.c_str());
  }

  // The addresses it was started with, in order.
  std::vector<std::string> Started() const {
    std::vector<std::string> lines;
    std::ifstream file(folder_ / "started");
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

 private:
  static constexpr const char* kId = "nimbrel-test-recorder.desktop";
  static bool IsDefault(const char* type) {
    GAppInfo* app = g_app_info_get_default_for_type(type, FALSE);
    const bool ours = app != nullptr && g_strcmp0(g_app_info_get_id(app), kId) == 0;
    if (app != nullptr) g_object_unref(app);
    return ours;
  }
  TempDir folder_;
  std::string desktop_file_;
  std::string defaults_;
};

// How a program started for a local file is given it: GIO hands over its path or its address.
auto TheFile(const std::string& path) {
  return AnyOf(path, "file://" + path);
}

class GioDesktopTest : public ::testing::Test {
 protected:
  // Both stay for the rest of the process: its session bus connection, and GIO's view of the
  // installed programs, are made once.
  static FileManagerService& FileManager() {
    static FileManagerService service;
    return service;
  }
  static RecordingProgram& Program() {
    static RecordingProgram program;
    return program;
  }

  void SetUp() override {
    // Only ever in a configuration of the test's own.
    if (std::getenv("XDG_CONFIG_HOME") == nullptr || std::getenv("XDG_DATA_HOME") == nullptr)
      GTEST_SKIP() << "XDG_CONFIG_HOME and XDG_DATA_HOME must name the test's own folders";
    // Never the user's file manager.
    ASSERT_TRUE(FileManager().OnTheSessionBus())
        << "the process was on another session bus before the test's own was made";
    Program();
    started_before_ = Program().Started().size();
    asked_before_ = FileManager().requests().size();
    folder.Write("notes.txt", "plain text\n");
    folder.Write("a b.txt", "plain text\n");
  }

  // What the recording program and the file manager were asked since the test began.
  std::vector<std::string> Started() const {
    const auto all = Program().Started();
    return {all.begin() + static_cast<long>(started_before_), all.end()};
  }
  std::vector<FileManagerService::Request> Asked() const {
    const auto all = FileManager().requests();
    return {all.begin() + static_cast<long>(asked_before_), all.end()};
  }
  bool WaitStarted(std::size_t count) {
    return WaitUntil([&] { return Started().size() >= count; }, std::chrono::seconds(10));
  }

  TempDir folder;
  GioDesktop desktop;

 private:
  std::size_t started_before_ = 0;
  std::size_t asked_before_ = 0;
};

TEST_F(GioDesktopTest, ShowInFolderAsksTheFileManagerForTheFile) {
  desktop.ShowInFolder(folder / "a b.txt");
  const auto asked = Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_THAT(asked[0].uris, ElementsAre("file://" + folder.path() + "/a%20b.txt"));
  EXPECT_THAT(Started(), IsEmpty());
}

TEST_F(GioDesktopTest, WithoutAFileManagerTheFolderOpensWithItsProgram) {
  FileManager().SetPresent(false);
  const std::string file = folder / "notes.txt";
  const bool shown = Try([&] { desktop.ShowInFolder(file); });
  FileManager().SetPresent(true);
  ASSERT_TRUE(shown);
  ASSERT_TRUE(WaitStarted(1));
  EXPECT_THAT(Started(), ElementsAre(TheFile(folder.path())));
  EXPECT_THAT(Asked(), IsEmpty());
}

TEST_F(GioDesktopTest, OpenStartsTheDefaultProgramWithTheFile) {
  desktop.Open(folder / "notes.txt");
  ASSERT_TRUE(WaitStarted(1));
  EXPECT_THAT(Started(), ElementsAre(TheFile(folder / "notes.txt")));
  EXPECT_THAT(Asked(), IsEmpty());
}

TEST_F(GioDesktopTest, WhatCannotBeDoneIsRefusedWithItsReason) {
  const std::string missing = folder / "gone.txt";
  const std::string missing_reason = g_strerror(ENOENT);
  struct Case {
    const char* name;
    std::function<void()> request;
    std::string starts;
    std::string reason;
  };
  const Case cases[] = {
      {"open a missing file", [&] { desktop.Open(missing); },
       "Cannot open \"" + missing + "\": ", missing_reason},
      {"show a missing file", [&] { desktop.ShowInFolder(missing); },
       "Cannot show \"" + missing + "\" in its folder: ", missing_reason},
      {"open a relative path", [&] { desktop.Open("notes.txt"); },
       "Cannot open \"notes.txt\": ", "absolute"},
      {"show an empty path", [&] { desktop.ShowInFolder(""); },
       "Cannot show \"\" in its folder: ", "absolute"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.request();
      ADD_FAILURE() << "not refused";
    } catch (const Failure& failure) {
      EXPECT_THAT(failure.what(), StartsWith(c.starts));
      EXPECT_THAT(failure.what(), HasSubstr(c.reason));
    }
  }
  EXPECT_THAT(Asked(), IsEmpty());
  EXPECT_THAT(Started(), IsEmpty());
}

}  // namespace
}  // namespace nimbrel::test
