#include "browser/engine/rules/downloads.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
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

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Sets the modification time of `path` itself (a link's own, not its target's) `seconds` back.
void MakeOld(const std::string& path, std::time_t seconds) {
  const std::time_t then = std::time(nullptr) - seconds;
  const timespec times[2] = {{then, 0}, {then, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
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
      {"", "http://h/dir/file.txt#part/two", "file.txt"},
      {"", "http://h?next=/a/b.txt", "download"},  // a '/' in the query is not the path's
      {"", "file:///home/u/notes.txt", "notes.txt"},
      {"", "blob:http://h/5c1f-42", "5c1f-42"},
      {"", "blob:blob:http://h/5c1f-42", "download"},
      {"", "about:blank", "download"},
      {"", "http://h/a%zz.txt", "a%zz.txt"},    // a bad escape is taken as written
      {"", "http://h/a%00b.txt", "a%00b.txt"},  // and so is an escaped NUL
      {"caf\xe9.bin", "http://h/x", "caf\uFFFD.bin"},
      {"", "http://h/caf%E9.bin", "caf\uFFFD.bin"},  // decodes to a byte that is not UTF-8
      {"", "http://h/invoice%E2%80%AEfdp.exe", "invoicefdp.exe"},
      {"", "http://h/%E2%80%8E.profile", "profile"},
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
      {std::string("bell\a\nname\x7f.txt"), "bellname.txt"},
      {std::string("tab\tnul\x01.txt"), "tabnul.txt"},
      {std::string("nul\0.txt", 8), "nul.txt"},
      {"c1\u0085\u009b.txt", "c1.txt"},
      {"trailing  ", "trailing"},
      {"", "download"},
      {"rapport d'été.pdf", "rapport d'été.pdf"},
      // Hidden characters go, so they neither disguise a name nor keep a dot from leading.
      {"invoice\u202efdp.exe", "invoicefdp.exe"},
      {"line\u2028break\u2029.txt", "linebreak.txt"},
      {"\u061c\u200e\u200f\u2066x\u2069\u200b\ufeff.txt", "x.txt"},
      {"\u202e.bashrc", "bashrc"},
      {"\u200b . \u200e.profile", "profile"},
      {"\u202e\u2028", "download"},
      {"caf\xe9.bin", "caf\uFFFD.bin"},
      // Joiners stay: emoji sequences and Persian words keep them whole.
      {"👩\u200d👩\u200d👧 family.png", "👩\u200d👩\u200d👧 family.png"},
      {"🏳\ufe0f\u200d🌈.gif", "🏳\ufe0f\u200d🌈.gif"},
      {"\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645.pdf",
       "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645.pdf"},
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

  // A cut that ends in blanks drops them too.
  EXPECT_EQ(SafeFileName(std::string(250, 'a') + std::string(10, ' ') + "b"),
            std::string(250, 'a'));
}

TEST(DownloadNameTest, LongNamesThatAreNotUtf8BecomeVisibleReplacements) {
  struct Case {
    std::string name, expected;
  };
  // U+FFFD is three bytes: a name is cut to 85 of them, or to as many as fit beside its extension.
  const Case cases[] = {
      {std::string(300, '\xff'), Repeat("\uFFFD", 85)},
      {std::string(300, '\x80'), Repeat("\uFFFD", 85)},  // continuation bytes alone
      {std::string(296, '\x80') + ".txt", Repeat("\uFFFD", 83) + ".txt"},
      {std::string(296, '\xe9') + ".txt", Repeat("\uFFFD", 83) + ".txt"},
      {"." + std::string(299, '\xc3'), Repeat("\uFFFD", 85)},
      {"ok" + std::string(298, '\xf0') + ".tar", "ok" + Repeat("\uFFFD", 83) + ".tar"},
  };
  for (const auto& c : cases) {
    const std::string safe = SafeFileName(c.name);
    EXPECT_EQ(safe, c.expected) << c.name.size() << " bytes";
    EXPECT_TRUE(IsWholeUtf8(safe));
    EXPECT_LE(safe.size(), kMaxFileNameBytes);
    EXPECT_EQ(SafeFileName(safe), safe) << "already safe";
  }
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
  const std::string temp = TempFileName(folder.path());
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
  const std::string temp = TempFileName(folder.path());
  folder.Write(temp.substr(folder.path().size() + 1), "");
  folder.Write("data.bin", "came in between");  // someone took the name meanwhile
  EXPECT_EQ(CommitFile(temp, folder.path(), "data.bin", chosen), "data (1).bin");
  EXPECT_EQ(folder.Read("data.bin"), "came in between");
  EXPECT_EQ(folder.Read("data (1).bin"), "");
}

TEST(DownloadFilesTest, TemporaryNamesAreFreeAndOurOwn) {
  TempDir folder;
  const std::string a = TempFileName(folder.path());
  const std::string b = TempFileName(folder.path(), {a});
  EXPECT_NE(a, b);
  EXPECT_TRUE(FileNames(folder.path()).empty()) << "the engine makes the file, not the name";
  // What the name leads to is ours, so stale partial files of a crash are found by it.
  folder.Write(a.substr(folder.path().size() + 1), "left by a crash");
  RemoveStalePartialFiles(folder.path(), std::chrono::seconds(0));
  EXPECT_TRUE(FileNames(folder.path()).empty());
  RemoveFile(a);  // already gone: no failure
  EXPECT_THROW(TempFileName(folder / "missing"), Failure);
}

TEST(DownloadFilesTest, StalePartialFilesOfOursGoAndNothingElse) {
  TempDir folder;
  const std::vector<std::string> ours = {
      ".download-abcd1234.part",
      ".download-abcd1234.part.wkdownload",
      ".download-0z9y8x7w.part",
  };
  const std::vector<std::string> others = {
      ".download-notes.part",
      "x.download-abcd1234.part",
      ".download-ABCD1234.part",
      ".download-abcd12345.part",
      ".download-abcd123.part",
      ".download-abcd-234.part",
      ".download-abcd1234.part.bak",
      ".download-abcd1234.wkdownload",
      ".download-abcd1234.part.wkdownload.wkdownload",
      "report.pdf",
  };
  for (const auto& names : {ours, others}) {
    for (const std::string& name : names) {
      folder.Write(name, "data");
      MakeOld(folder / name, 3600);
    }
  }
  // Fresh ones may belong to a download that runs now.
  folder.Write(".download-fresh123.part", "running");
  folder.Write(".download-fresh123.part.wkdownload", "running");
  // Our names on what is not a regular file of ours: a folder, and a link to the user's file.
  ASSERT_EQ(mkdir((folder / ".download-folder12.part").c_str(), 0755), 0);
  MakeOld(folder / ".download-folder12.part", 3600);
  folder.Write("kept.bin", "the user's");
  MakeOld(folder / "kept.bin", 3600);
  ASSERT_EQ(symlink("kept.bin", (folder / ".download-link1234.part").c_str()), 0);
  MakeOld(folder / ".download-link1234.part", 3600);

  std::set<std::string> left = FileNames(folder.path());
  for (const std::string& name : ours) left.erase(name);
  RemoveStalePartialFiles(folder.path());
  EXPECT_EQ(FileNames(folder.path()), left);
  EXPECT_EQ(folder.Read(".download-link1234.part"), "the user's");
  EXPECT_NO_THROW(RemoveStalePartialFiles(folder / "missing"));
}

TEST(DownloadFilesTest, StalePartialFilesGoOnlyOnceOldEnough) {
  const struct {
    std::time_t age;
    std::chrono::seconds older_than;
    bool removed;
  } cases[] = {
      {0, std::chrono::minutes(1), false}, {50, std::chrono::minutes(1), false},
      {70, std::chrono::minutes(1), true}, {120, std::chrono::hours(1), false},
      {7200, std::chrono::hours(1), true},
  };
  for (const auto& c : cases) {
    TempDir folder;
    folder.Write(".download-abcd1234.part", "data");
    MakeOld(folder / ".download-abcd1234.part", c.age);
    RemoveStalePartialFiles(folder.path(), c.older_than);
    EXPECT_EQ(!folder.Exists(".download-abcd1234.part"), c.removed)
        << c.age << " s old, " << c.older_than.count() << " s";
  }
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
