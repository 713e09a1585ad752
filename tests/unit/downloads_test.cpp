#include "browser/engine/downloads.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "support/temp_dir.h"

namespace nimbrel {
namespace {

using test::FileNames;
using test::TempDir;

bool IsWholeUtf8(const std::string& text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

TEST(DownloadNameTest, ServerNameThenAddressThenDownload) {
  struct Case {
    std::string suggested, uri, expected;
  };
  const Case cases[] = {
      {"report.pdf", "http://h/get?id=3", "report.pdf"},
      {"", "http://h/files/report.pdf?x=1#top", "report.pdf"},
      {"", "http://h/files/annual%20report.pdf", "annual report.pdf"},
      {"", "http://h/files/", "download"},
      {"", "http://h", "download"},
      {"", "data:text/plain,hello", "download"},
      {"", "", "download"},
      {"", "http://h/a%2F..%2Fb.txt", "a_.._b.txt"},  // an escaped '/' stays in the name
  };
  for (const auto& c : cases)
    EXPECT_EQ(DownloadFileName(c.suggested, c.uri), c.expected) << c.suggested << " " << c.uri;
}

TEST(DownloadNameTest, HostileNamesAreMadeSafe) {
  struct Case {
    std::string name, expected;
  };
  const Case cases[] = {
      {"../../etc/passwd", "_.._etc_passwd"},
      {"..", "download"},
      {".", "download"},
      {"...", "download"},
      {".bashrc", "bashrc"},
      {" . hidden.txt", "hidden.txt"},
      {"a/b\\c", "a_b_c"},
      {std::string("bell\a\nname\x7f.txt"), "bell__name_.txt"},
      {std::string("tab\tnul\x01.txt"), "tab_nul_.txt"},
      {"trailing  ", "trailing"},
      {"", "download"},
      {"rapport d'été.pdf", "rapport d'été.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.name), c.expected) << c.name;
}

TEST(DownloadNameTest, LongNamesKeepTheirExtensionAndWholeCharacters) {
  const std::string ascii = SafeFileName(std::string(400, 'a') + ".pdf");
  EXPECT_EQ(ascii.size(), kMaxFileNameBytes);
  EXPECT_EQ(ascii.substr(ascii.size() - 4), ".pdf");

  // "é" is two bytes: 300 of them cannot be cut at an odd byte.
  std::string accents;
  for (int i = 0; i < 300; ++i) accents += "é";
  const std::string cut = SafeFileName(accents + ".txt");
  EXPECT_LE(cut.size(), kMaxFileNameBytes);
  EXPECT_GE(cut.size(), kMaxFileNameBytes - 1);
  EXPECT_TRUE(IsWholeUtf8(cut));
  EXPECT_EQ(cut.substr(cut.size() - 4), ".txt");

  // An "extension" as long as a name is no extension: the name is simply cut.
  const std::string no_extension = SafeFileName("a." + std::string(300, 'b'));
  EXPECT_EQ(no_extension, "a." + std::string(kMaxFileNameBytes - 2, 'b'));
}

TEST(DownloadNameTest, NumberedNamesGoBeforeTheExtensionAndStayShort) {
  EXPECT_EQ(NumberedName("report.pdf", 0), "report.pdf");
  EXPECT_EQ(NumberedName("report.pdf", 1), "report (1).pdf");
  EXPECT_EQ(NumberedName("report.pdf", 12), "report (12).pdf");
  EXPECT_EQ(NumberedName("README", 2), "README (2)");
  EXPECT_EQ(NumberedName("archive.tar.gz", 1), "archive.tar (1).gz");

  const std::string longest = SafeFileName(std::string(300, 'x') + ".zip");
  const std::string numbered = NumberedName(longest, 7);
  EXPECT_EQ(numbered.size(), kMaxFileNameBytes);
  EXPECT_EQ(numbered.substr(numbered.size() - 9), "x (7).zip");
}

TEST(DownloadFilesTest, FreeNameSkipsFilesThereAndNamesTaken) {
  TempDir folder;
  EXPECT_EQ(FreeNameNumber(folder.path(), "report.pdf"), 0);
  folder.Write("report.pdf", "first");
  folder.Write("report (1).pdf", "second");
  EXPECT_EQ(FreeNameNumber(folder.path(), "report.pdf"), 2);
  EXPECT_EQ(FreeNameNumber(folder.path(), "report.pdf", {"report (2).pdf"}), 3);
  // A dangling link is taken too: a file written through it would land elsewhere.
  ASSERT_EQ(symlink("/nonexistent/target", (folder / "other.txt").c_str()), 0);
  EXPECT_EQ(FreeNameNumber(folder.path(), "other.txt"), 1);
}

TEST(DownloadFilesTest, CommitNeverReplacesAFile) {
  TempDir folder;
  folder.Write("report.pdf", "the first copy");
  const std::string temp = CreateTempFile(folder.path());
  EXPECT_EQ(temp.rfind(folder.path() + "/.", 0), 0u) << "a hidden file in the same folder";
  folder.Write(temp.substr(folder.path().size() + 1), "the second copy");

  // Asked to start at the name the first copy has, it takes the next free one.
  EXPECT_EQ(CommitFile(temp, folder.path(), "report.pdf"), "report (1).pdf");
  EXPECT_EQ(folder.Read("report.pdf"), "the first copy");
  EXPECT_EQ(folder.Read("report (1).pdf"), "the second copy");
  EXPECT_EQ(FileNames(folder.path()), (std::set<std::string>{"report.pdf", "report (1).pdf"}));
}

TEST(DownloadFilesTest, CommitTakesTheNameChosenOrTheNextOneFreeAfterARace) {
  TempDir folder;
  const int chosen = FreeNameNumber(folder.path(), "data.bin");
  const std::string temp = CreateTempFile(folder.path());
  folder.Write("data.bin", "came in between");  // someone took the name meanwhile
  EXPECT_EQ(CommitFile(temp, folder.path(), "data.bin", chosen), "data (1).bin");
  EXPECT_EQ(folder.Read("data.bin"), "came in between");
  EXPECT_EQ(folder.Read("data (1).bin"), "");
}

TEST(DownloadFilesTest, TemporaryFilesAreNewEachTimeAndRemovable) {
  TempDir folder;
  const std::string a = CreateTempFile(folder.path());
  const std::string b = CreateTempFile(folder.path());
  EXPECT_NE(a, b);
  struct stat info;
  ASSERT_EQ(stat(a.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 0);
  RemoveFile(a);
  RemoveFile(a);  // already gone: no failure
  EXPECT_EQ(FileNames(folder.path()).size(), 1u);
  EXPECT_THROW(CreateTempFile(folder / "missing"), Failure);
}

TEST(DownloadFilesTest, TheUsersFolderIsMadeElseHomeIsTaken) {
  TempDir home;
  EXPECT_EQ(DownloadFolder(home / "Downloads", home.path()), home / "Downloads");
  struct stat info;
  EXPECT_EQ(stat((home / "Downloads").c_str(), &info), 0);
  EXPECT_EQ(DownloadFolder("", home.path()), home.path());
  home.Write("file", "not a folder");
  EXPECT_EQ(DownloadFolder(home / "file", home.path()), home.path());
}

}  // namespace
}  // namespace nimbrel
