/*
 * Tests the routines that read and write list files: ReadItems hands each quoted or unquoted item
 * to a callback, ReadLines appends lines until the first empty one, and SaveListBox and
 * CreateFavoritesFile write CRLF lines in place of the target file. It also tests FileExists and
 * DisplayText. Each test builds its files in a TempDir, runs one routine, and compares the bytes,
 * permissions or names left in the folder. Errors are checked through FailureReason, which returns
 * the reason text of a thrown Failure. The writers must keep links and modes, and must leave
 * neither a torn file nor a temporary file behind.
 */
#include "favorites/list_files.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "support/failure.h"
#include "support/fifo.h"
#include "support/temp_dir.h"

namespace nimbrel {
namespace {

using test::FailureReason;
using test::FifoWatchdog;
using test::TempDir;
using Strings = std::vector<std::string>;

// ReadItems reports items only through the callback, so this collects them in the order given for
// a direct comparison with a vector.
Strings Items(const std::string& path) {
  Strings items;
  ReadItems(path, [&](const std::string& item) { items.push_back(item); });
  return items;
}

// ReadLines appends to the vector it is given, so starting from an empty one leaves only this
// file's lines.
Strings Lines(const std::string& path) {
  Strings lines;
  ReadLines(path, lines);
  return lines;
}

// Every name in a folder, to see that nothing was left behind.
std::set<std::string> Names(const std::string& folder) {
  // A set makes the comparison ignore directory order, and any leftover temporary file shows up as
  // an extra name.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Checks that `action` throws a Failure whose reason names `path` and the cause.
void ExpectFailure(const std::function<void()>& action, const std::string& path, int error) {
  // Having no value means no Failure was thrown. Otherwise the reason must contain both the path
  // and the system's message for the given errno.
  const std::optional<std::string> reason = FailureReason(action);
  ASSERT_TRUE(reason.has_value()) << "no Failure thrown";
  EXPECT_NE(reason->find(path), std::string::npos) << *reason;
  EXPECT_NE(reason->find(std::strerror(error)), std::string::npos) << *reason;
}

// Names each case of a table after its `name`, in test names and in failure messages.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  // gtest appends this to each test name, so every case name in a table must be unique and made
  // only of letters, digits and underscores.
  return info.param.name;
}

std::string NumberedLines(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += "http://host.test/page" + std::to_string(i) + "\r\n";
  return bytes;
}

// ---------------------------------------------------------------- item reader

struct ReadCase {
  const char* name;
  std::string bytes;
  Strings expected;
};

// This makes gtest print just the case name for a parameter instead of dumping its raw bytes.
void PrintTo(const ReadCase& c, std::ostream* out) {
  *out << c.name;
}

class ItemReader : public testing::TestWithParam<ReadCase> {};

TEST_P(ItemReader, GivesEachNonEmptyItemOnceInFileOrder) {
  TempDir dir;
  dir.Write("favorites.fav", GetParam().bytes);
  EXPECT_EQ(Items(dir / "favorites.fav"), GetParam().expected);
}

// Commas, CR, LF and CRLF all end an item, blanks around an item are trimmed, quotes keep commas,
// line ends and padding, and text after a closing quote is dropped up to the next comma or line
// end. Empty items are never reported; for example, "a\r\r\nb" gives only a and b.
const ReadCase kItemCases[] = {
    {"CommaAndCrLf", "a,b\r\n", {"a", "b"}},
    {"CrLfLines", "a\r\nb\r\n", {"a", "b"}},
    {"CrLines", "a\rb\r", {"a", "b"}},
    {"LfLines", "a\nb\n", {"a", "b"}},
    {"LastLineWithoutEnd", "a\r\nb", {"a", "b"}},
    {"CrThenCrLfIsAnEmptyLine", "a\r\r\nb", {"a", "b"}},
    {"LeadingAndTrailingSpaces", "   a\r\n  b  ,  c\r\n", {"a", "b", "c"}},
    {"InnerSpacesKept", "a b\r\n", {"a b"}},
    {"QuotedCommaAndSpace", "\"x, y\"\r\n", {"x, y"}},
    {"QuotedPaddingKept", "  \"  padded  \"\r\n", {"  padded  "}},
    {"AfterClosingQuoteDiscardedToComma", "\"q\" junk,next\r\n", {"q", "next"}},
    {"AfterClosingQuoteDiscardedToLineEnd", "\"q\"junk\r\nnext", {"q", "next"}},
    {"QuotedLineEnd", "\"two\r\nlines\"\r\nnext\r\n", {"two\r\nlines", "next"}},
    {"UnterminatedQuoteRunsToEnd", "\"open, still\r\nopen", {"open, still\r\nopen"}},
    {"QuoteInsideUnquotedItem", "a\"b,c\r\n", {"a\"b", "c"}},
    {"EmptyItemBetweenCommas", "a,,b\r\n", {"a", "b"}},
    {"EmptyLinesBetweenAddresses",
     "http://a.test/\r\n\r\n\r\nhttp://b.test/\r\n",
     {"http://a.test/", "http://b.test/"}},
    {"EmptyQuotedItems", "\"\"\r\n\"\"\r\nlast\r\n", {"last"}},
    {"TrailingBlanksDoNotRepeatLastItem", "a\r\nb\r\n   ", {"a", "b"}},
    {"TrailingCommaDoesNotRepeatLastItem", "a,", {"a"}},
    {"OneEmptyLine", "\r\n", {}},
    {"ZeroBytes", "", {}},
    {"BlanksOnly", "   ", {}},
    {"BytesThatAreNotUtf8", "caf\xe9,\xff\xfe\r\n\x80x\r\n", {"caf\xe9", "\xff\xfe", "\x80x"}},
};

// Each entry in the table becomes its own test, named by CaseName.
INSTANTIATE_TEST_SUITE_P(Cases, ItemReader, testing::ValuesIn(kItemCases), CaseName<ReadCase>);

// Every kind of file a list file must not be read from, and the reason the line reader gives.
struct Unreadable {
  std::string path;
  std::string reason;
};

// Makes a fresh set of refused files in dir. Each pairs a path with the text its reason must
// contain: the system message for open errors, or the routine's own wording for a wrong file kind
// or size.
std::vector<Unreadable> UnreadableFiles(const TempDir& dir) {
  std::filesystem::create_directory(dir / "folder");
  dir.Write("plain", "a\r\n");
  // /dev/zero is a character device whose reads never end, so it has to be refused as not a
  // regular file.
  std::filesystem::create_symlink("/dev/zero", dir / "zero.fav");
  std::filesystem::create_symlink(dir / "folder", dir / "folder-link.fav");
  // The two links point at each other, so resolving either one fails with ELOOP.
  std::filesystem::create_symlink("loop-b.fav", dir / "loop-a.fav");
  std::filesystem::create_symlink("loop-a.fav", dir / "loop-b.fav");
  // One byte past the cap, without writing 64 MiB.
  dir.Write("huge.fav", "http://a/\r\n");
  // 64 << 20 is 67,108,864, so the file becomes 67,108,865 bytes, one past the cap. resize_file
  // pads it with zeros instead of the test writing the data.
  std::filesystem::resize_file(dir / "huge.fav", (std::uintmax_t{64} << 20) + 1);
  // "plain/inside" gives ENOTDIR because a regular file is used as a folder in the path.
  return {
      {dir / "missing.txt", std::strerror(ENOENT)}, {dir / "plain/inside", std::strerror(ENOTDIR)},
      {dir / "folder", "not a regular file"},       {dir / "folder-link.fav", "not a regular file"},
      {dir / "zero.fav", "not a regular file"},     {dir / "loop-a.fav", std::strerror(ELOOP)},
      {dir / "huge.fav", "larger than 64 MiB"},
  };
}

TEST(ItemReaderTrouble, MissingOrUnreadableFileGivesNothing) {
  TempDir dir;
  for (const Unreadable& file : UnreadableFiles(dir)) {
    // The sentinel shows that on a refused file ReadItems neither throws nor calls the callback,
    // unlike ReadLines.
    Strings items{"sentinel"};
    EXPECT_NO_THROW(ReadItems(file.path, [&](const std::string& item) { items.push_back(item); }));
    EXPECT_EQ(items, Strings{"sentinel"}) << file.path;
  }
}

TEST(ListFileReaders, APipeIsRefusedWithoutWaitingForAWriter) {
  TempDir dir;
  // Opening a named pipe for reading waits for a writer. A true rescued() is treated as a reader
  // having waited on it.
  FifoWatchdog fifo({dir / "favorites.fav"});
  ASSERT_TRUE(fifo.made());
  // The two readers handle the pipe differently: ReadItems gives nothing, while ReadLines throws a
  // reason that names the path.
  EXPECT_TRUE(Items(dir / "favorites.fav").empty());
  Strings list;
  const std::optional<std::string> reason =
      FailureReason([&] { ReadLines(dir / "favorites.fav", list); });
  EXPECT_FALSE(fifo.rescued()) << "a reader waited on the pipe";
  ASSERT_TRUE(reason.has_value());
  EXPECT_NE(reason->find(dir / "favorites.fav"), std::string::npos) << *reason;
  EXPECT_NE(reason->find("not a regular file"), std::string::npos) << *reason;
  EXPECT_TRUE(list.empty());
}

// ---------------------------------------------------------------- line reader

class LineReader : public testing::TestWithParam<ReadCase> {};

TEST_P(LineReader, AppendsLinesUpToFirstEmptyLine) {
  TempDir dir;
  dir.Write("history.txt", GetParam().bytes);
  // The existing entry must survive at the front, which shows ReadLines appends instead of
  // replacing the list.
  Strings list{"already there"};
  ReadLines(dir / "history.txt", list);
  Strings expected{"already there"};
  expected.insert(expected.end(), GetParam().expected.begin(), GetParam().expected.end());
  EXPECT_EQ(list, expected);
}

// Only CR ends a line, and an LF right after it is dropped, so a lone LF stays inside the text.
// For example, "a\nb\r\nc\n" gives "a\nb" and "c\n". In "a\r\r\nb", the second CR ends an empty
// line, so reading stops after "a".
const ReadCase kLineCases[] = {
    {"CrLfLines", "a\r\nb\r\n", {"a", "b"}},
    {"CrLines", "a\rb\r", {"a", "b"}},
    {"LoneLfIsOrdinary", "a\nb\r\nc\n", {"a\nb", "c\n"}},
    {"LastLineWithoutCr", "a\r\nb", {"a", "b"}},
    {"CommasQuotesAndSpacesKept", "  \"q\", x  \r\n", {"  \"q\", x  "}},
    {"EmptyLineEndsReading", "a\r\n\r\nb\r\n", {"a"}},
    {"CrThenCrLfIsAnEmptyLine", "a\r\r\nb\r\n", {"a"}},
    {"OneEmptyLine", "\r\n", {}},
    {"ZeroBytes", "", {}},
    {"BytesThatAreNotUtf8", "caf\xe9\r\n\xff\xfe\r\n", {"caf\xe9", "\xff\xfe"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineReader, testing::ValuesIn(kLineCases), CaseName<ReadCase>);

// Every refused file must throw a reason that names the path and the cause, and must leave "keep"
// as the only entry.
TEST(LineReaderTrouble, FileThatCannotBeReadThrowsAndLeavesListAlone) {
  TempDir dir;
  for (const Unreadable& file : UnreadableFiles(dir)) {
    // Adds the path to every failure message raised inside this loop pass.
    SCOPED_TRACE(file.path);
    Strings list{"keep"};
    const std::optional<std::string> reason = FailureReason([&] { ReadLines(file.path, list); });
    ASSERT_TRUE(reason.has_value()) << "no Failure thrown";
    EXPECT_NE(reason->find(file.path), std::string::npos) << *reason;
    EXPECT_NE(reason->find(file.reason), std::string::npos) << *reason;
    EXPECT_EQ(list, Strings{"keep"});
  }
}

// ---------------------------------------------------------------- large files, raw bytes

TEST(ListFiles, FortyThousandLinesLoadCompletely) {
  TempDir dir;
  constexpr int kCount = 40000;
  dir.Write("history.txt", NumberedLines(kCount));

  // This checks that a large file is neither truncated nor split at some buffer size.
  const Strings lines = Lines(dir / "history.txt");
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(lines.front(), "http://host.test/page0");
  EXPECT_EQ(lines.back(), "http://host.test/page39999");
  // With one address per line and no commas or quotes, both readers must agree.
  EXPECT_EQ(Items(dir / "history.txt"), lines);

  // Saving what was read must give back the same bytes, which confirms the CRLF endings round-trip
  // exactly.
  SaveListBox(dir / "copy.txt", lines);
  EXPECT_EQ(dir.Read("copy.txt"), dir.Read("history.txt"));
}

TEST(ListFiles, BytesThatAreNotUtf8SurviveLoadAndSave) {
  TempDir dir;
  // The bytes are kept as they are, with no decoding or replacement, on load and on save.
  const std::string original =
      "caf\xe9\r\n"               // Latin-1
      "\xff\xfe\x80\r\n"          // never valid
      "\xe2\x82\r\n"              // a cut-off sequence
      "\xc0\xaf\xed\xa0\x80\r\n"  // overlong, surrogate
      "caf\xc3\xa9\r\n";          // valid UTF-8 beside them
  dir.Write("history.txt", original);

  const Strings loaded = Lines(dir / "history.txt");
  ASSERT_EQ(loaded.size(), 5u);
  EXPECT_EQ(loaded[0], "caf\xe9");
  EXPECT_EQ(loaded[2], "\xe2\x82");
  // This saves over the same file that was just read, so the file being replaced is also the
  // source.
  SaveListBox(dir / "history.txt", loaded);
  EXPECT_EQ(dir.Read("history.txt"), original);
  EXPECT_EQ(Lines(dir / "history.txt"), loaded);
}

// ---------------------------------------------------------------- FileExists

TEST(FileExistsTest, AnswersForEachKindOfName) {
  // True only for a regular file, reached directly or through a link. A folder, a dangling link, a
  // missing name, a path through a file, or a name whose last part starts with a dot gives false.
  // A dot folder earlier in the path does not matter.
  TempDir dir;
  dir.Write("file.txt", "x");
  dir.Write(".hidden", "x");
  std::filesystem::create_directories(dir / ".config");
  dir.Write(".config/file.txt", "x");
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink("file.txt", dir / "link");
  std::filesystem::create_symlink("folder", dir / "link-to-folder");
  std::filesystem::create_symlink("nowhere", dir / "dangling");

  EXPECT_FALSE(FileExists(""));
  const struct {
    const char* name;
    bool exists;
  } cases[] = {
      {"file.txt", true},         {".config/file.txt", true}, {"link", true},
      {"folder", false},          {".hidden", false},         {"missing", false},
      {"file.txt/inside", false}, {"link-to-folder", false},  {"dangling", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FileExists(dir / c.name), c.exists) << c.name;
}

// Lookup errors other than "not there" throw instead of answering false.
TEST(FileExistsTest, OtherLookupTroubleThrowsWithReason) {
  TempDir dir;
  std::filesystem::create_symlink("loop-b", dir / "loop-a");
  std::filesystem::create_symlink("loop-a", dir / "loop-b");
  // A single 300-character name part is longer than a Linux file name may be, which gives
  // ENAMETOOLONG.
  const std::string too_long = dir / std::string(300, 'n');

  ExpectFailure([&] { FileExists(dir / "loop-a"); }, dir / "loop-a", ELOOP);
  ExpectFailure([&] { FileExists(too_long); }, too_long, ENAMETOOLONG);
}

// ---------------------------------------------------------------- writers

struct SaveCase {
  const char* name;
  Strings entries;
  std::string bytes;
};

void PrintTo(const SaveCase& c, std::ostream* out) {
  *out << c.name;
}

class SaveListBoxTest : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveListBoxTest, WritesOneCrLfLinePerNonEmptyEntry) {
  TempDir dir;
  // The old content is longer than any expected result, so any leftover tail would show that the
  // file was overwritten in place instead of replaced.
  dir.Write("history.txt", "an older and much longer content\r\nsecond line\r\n");
  SaveListBox(dir / "history.txt", GetParam().entries);
  EXPECT_EQ(dir.Read("history.txt"), GetParam().bytes);
}

// Entries are written unchanged and in order, and empty ones are skipped. An empty list still
// replaces the file with zero bytes.
const SaveCase kSaveCases[] = {
    {"Empty", {}, ""},
    {"OnlyEmptyEntries", {"", ""}, ""},
    {"One", {"a"}, "a\r\n"},
    {"InOrder", {"b", "a"}, "b\r\na\r\n"},
    {"EmptyEntriesSkipped", {"", "a", "", "", "b", ""}, "a\r\nb\r\n"},
    {"TextUnchanged", {" sp ", "\"q\",x"}, " sp \r\n\"q\",x\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveListBoxTest, testing::ValuesIn(kSaveCases), CaseName<SaveCase>);

TEST(Writers, EntryAfterAnEmptyOneSurvivesTheNextLoad) {
  TempDir dir;
  // ReadLines stops at the first empty line, so writing the empty entry would hide every entry
  // after it.
  SaveListBox(dir / "history.txt", {"first", "", "after the gap"});
  EXPECT_EQ(Lines(dir / "history.txt"), (Strings{"first", "after the gap"}));
}

TEST(Writers, CreateFavoritesFileWritesOneEmptyLine) {
  TempDir dir;
  // A new file and an overwritten one must both hold exactly one CRLF, which ReadItems reads as no
  // items.
  CreateFavoritesFile(dir / "new.fav");
  dir.Write("old.fav", "a\r\nb\r\n");
  CreateFavoritesFile(dir / "old.fav");
  EXPECT_EQ(dir.Read("new.fav"), "\r\n");
  EXPECT_EQ(dir.Read("old.fav"), "\r\n");
  EXPECT_TRUE(Items(dir / "new.fav").empty());
}

TEST(Writers, KeepPermissionsOfReplacedFileAndUmaskForNewOne) {
  TempDir dir;
  dir.Write("history.txt", "old\r\n");
  ASSERT_EQ(::chmod((dir / "history.txt").c_str(), 0604), 0);
  // The replaced file keeps its own mode of 0604. The new one gets 0666 & ~027 = 0640, so the
  // umask applies only to a newly created file.
  const mode_t saved_umask = ::umask(027);
  SaveListBox(dir / "history.txt", {"new"});
  SaveListBox(dir / "fresh.txt", {"new"});
  ::umask(saved_umask);

  struct stat replaced {};
  struct stat fresh {};
  ASSERT_EQ(::stat((dir / "history.txt").c_str(), &replaced), 0);
  ASSERT_EQ(::stat((dir / "fresh.txt").c_str(), &fresh), 0);
  EXPECT_EQ(replaced.st_mode & 07777, 0604u);
  EXPECT_EQ(fresh.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Read("history.txt"), "new\r\n");
}

// Each writer, by name, for the tables of failures.
struct Writer {
  const char* name;
  std::function<void(const std::string&)> write;
};

// The empty save is listed separately because writing zero bytes must fail in the same way.
const Writer kWriters[] = {
    {"SaveListBox",
     [](const std::string& path) {
       SaveListBox(path, {"a", "b"});
     }},
    {"CreateFavoritesFile", [](const std::string& path) { CreateFavoritesFile(path); }},
    {"SaveListBox, empty", [](const std::string& path) { SaveListBox(path, {}); }},
};

// For each writer, a missing folder must give ENOENT and a file used as a folder must give
// ENOTDIR.
TEST(WriterFailures, UnreachableFolderThrowsNamingFileAndLeavesNothing) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    TempDir dir;
    dir.Write("plain", "not a folder");
    const struct {
      std::string path;
      int error;
    } cases[] = {{dir / "no-such-folder/favorites.fav", ENOENT},
                 {dir / "plain/favorites.fav", ENOTDIR}};
    for (const auto& c : cases) ExpectFailure([&] { writer.write(c.path); }, c.path, c.error);
    // Only "plain" remains, unchanged, so a failed writer creates nothing in the parent folder.
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"plain"});
    EXPECT_EQ(dir.Read("plain"), "not a folder");
  }
}

TEST(WriterFailures, FolderInTheWayThrowsAndLeavesNoTempFile) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    TempDir dir;
    std::filesystem::create_directory(dir / "favorites.fav");
    dir.Write("favorites.fav/inside", "kept");
    // Writing to a path that is a folder must fail with EISDIR, leaving the folder, its content
    // and the parent without a temporary file.
    ExpectFailure([&] { writer.write(dir / "favorites.fav"); }, dir / "favorites.fav", EISDIR);
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"favorites.fav"});
    EXPECT_EQ(dir.Read("favorites.fav/inside"), "kept");
  }
}

// Lowers the size a file of this process may grow to, so that writing fails the way it does
// on a full disk, even for root.
class FileSizeLimit {
 public:
  // SIGXFSZ ends the process by default when a file grows past the limit, so it is ignored first.
  // If getrlimit fails, active_ stays false and the test stops on its ASSERT.
  explicit FileSizeLimit(rlim_t bytes) {
    // Past the limit a write fails with EFBIG instead of ending the process.
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
    rlimit lowered = saved_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one back without privilege.
    lowered.rlim_cur = bytes;
    active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  // The limit is restored before the signal handler, so no write past the old limit can happen
  // while SIGXFSZ is at its default again.
  ~FileSizeLimit() {
    if (active_) ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool active() const { return active_; }

 private:
  // The limits in force before construction, restored by the destructor.
  rlimit saved_{};
  // True only when setrlimit succeeded, so the destructor restores only a limit that was actually
  // changed.
  bool active_ = false;
  // The SIGXFSZ disposition that was in force before, put back by the destructor.
  void (*previous_handler_)(int) = SIG_DFL;
};

TEST(WriterFailures, FailedWriteLeavesPreviousFileWholeAndNoTempFile) {
  TempDir dir;
  const std::string previous = "http://kept.test/\r\nhttp://also.test/\r\n";
  dir.Write("favorites.fav", previous);
  std::optional<std::string> reason;
  {
    // Ten 24-byte lines make 240 bytes against an 8-byte limit, so writing the new list fails
    // partway. The scope restores the limit before the checks run.
    FileSizeLimit limit(8);
    ASSERT_TRUE(limit.active());
    // The single entry holds all ten lines with their CRLFs.
    reason = FailureReason([&] { SaveListBox(dir / "favorites.fav", {NumberedLines(10)}); });
  }
  ASSERT_TRUE(reason.has_value());
  EXPECT_NE(reason->find(dir / "favorites.fav"), std::string::npos) << *reason;
  EXPECT_NE(reason->find(std::strerror(EFBIG)), std::string::npos) << *reason;
  // The failed save must leave the old bytes whole and no temporary file beside them.
  EXPECT_EQ(dir.Read("favorites.fav"), previous);
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"favorites.fav"});
}

// ---------------------------------------------------------------- links and leftovers

TEST(Writers, ALinkStaysALinkAndItsTargetIsReplacedInItsOwnFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir / "kept/deeper");
  dir.Write("kept/deeper/real.fav", "old\r\n");
  ASSERT_EQ(::chmod((dir / "kept/deeper/real.fav").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "work");
  // A relative link to a second, absolute link: each is read from its own folder.
  std::filesystem::create_symlink(dir / "kept/deeper/real.fav", dir / "kept/absolute.fav");
  // The relative link is read from "work", and the absolute link it leads to points into
  // "kept/deeper". Both must stay links after the save.
  std::filesystem::create_symlink("../kept/absolute.fav", dir / "work/favorites.fav");

  SaveListBox(dir / "work/favorites.fav", {"new"});

  EXPECT_TRUE(std::filesystem::is_symlink(dir / "work/favorites.fav"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "kept/absolute.fav"));
  EXPECT_EQ(dir.Read("kept/deeper/real.fav"), "new\r\n");
  // The replaced file keeps mode 0600. No temporary file is left in either folder, so the
  // temporary file is made beside the final target.
  EXPECT_EQ(std::filesystem::status(dir / "kept/deeper/real.fav").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(Names(dir / "work"), std::set<std::string>{"favorites.fav"});
  EXPECT_EQ(Names(dir / "kept/deeper"), std::set<std::string>{"real.fav"});

  // A link to nothing yet makes its target.
  std::filesystem::create_symlink("made-later.fav", dir / "work/dangling.fav");
  // A dangling relative link is resolved from its own folder, so the new file appears as
  // work/made-later.fav.
  CreateFavoritesFile(dir / "work/dangling.fav");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "work/dangling.fav"));
  EXPECT_EQ(dir.Read("work/made-later.fav"), "\r\n");
}

TEST(WriterFailures, APipeOrALinkToOneIsNeverReplaced) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    TempDir dir;
    FifoWatchdog fifo({dir / "pipe"});
    ASSERT_TRUE(fifo.made());
    std::filesystem::create_symlink("pipe", dir / "favorites.fav");
    // Both the pipe itself and a link to it must be refused as not a regular file.
    for (const std::string& path : {dir / "pipe", dir / "favorites.fav"}) {
      const std::optional<std::string> reason = FailureReason([&] { writer.write(path); });
      ASSERT_TRUE(reason.has_value()) << path;
      EXPECT_NE(reason->find("not a regular file"), std::string::npos) << *reason;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe"));
    // The pipe stays a pipe, and only the two original names remain.
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"pipe", "favorites.fav"}));
  }
}

TEST(WriterFailures, ALinkLoopThrowsAndChangesNothing) {
  TempDir dir;
  std::filesystem::create_symlink("b.fav", dir / "a.fav");
  std::filesystem::create_symlink("a.fav", dir / "b.fav");
  // A link loop must fail with ELOOP and create nothing.
  ExpectFailure([&] { SaveListBox(dir / "a.fav", {"x"}); }, dir / "a.fav", ELOOP);
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"a.fav", "b.fav"}));
}

TEST(Writers, TemporaryFilesLeftByAnInterruptedSaveGoWithTheNextSave) {
  TempDir dir;
  dir.Write("favorites.fav", "old\r\n");
  // Leftovers are named "." + the file name + "." + six letters or digits. These two are regular
  // files and must be removed by the next save.
  dir.Write(".favorites.fav.Ab3xZ9", "half a list");
  dir.Write(".favorites.fav.000000", "another");
  // Not ours: other names, other files' temporaries, and a link are left alone.
  dir.Write(".favorites.fav.notours", "x");
  dir.Write(".history.txt.Ab3xZ9", "x");
  dir.Write("favorites.fav.Ab3xZ9", "x");
  std::filesystem::create_symlink("favorites.fav", dir / ".favorites.fav.Link00");

  SaveListBox(dir / "favorites.fav", {"new"});

  EXPECT_EQ(Names(dir.path()),
            (std::set<std::string>{"favorites.fav", ".favorites.fav.notours", ".history.txt.Ab3xZ9",
                                   "favorites.fav.Ab3xZ9", ".favorites.fav.Link00"}));
  EXPECT_EQ(dir.Read("favorites.fav"), "new\r\n");
}

TEST(Writers, ASaveKilledHalfWayLeavesNothingAfterTheNextSave) {
  TempDir dir;
  dir.Write("favorites.fav", "old\r\n");
  // Each save writes 200000 × (60 + 2) = 12,400,000 bytes, long enough for a kill to land in the
  // middle of one.
  const Strings big(200000, std::string(60, 'x'));  // 12 MB a save
  int started[2];
  ASSERT_EQ(::pipe(started), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child saves in an endless loop until it is killed. It leaves with _exit on any exception
  // so that it never runs the rest of the gtest process.
  if (child == 0) {
    ::close(started[0]);
    for (int i = 0;; ++i) {
      // The byte is written after the first save has finished and before the second one starts.
      // (void)! discards write's result without a warning.
      if (i == 1) (void)!::write(started[1], "s", 1);  // the second save is under way
      try {
        SaveListBox(dir / "favorites.fav", big);
      } catch (...) {
        ::_exit(1);
      }
    }
  }
  ::close(started[1]);
  char signal_byte = 0;
  // Blocks until the child reports that its second save is under way, then kills it outright with
  // no cleanup.
  ASSERT_EQ(::read(started[0], &signal_byte, 1), 1);
  ::close(started[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  const std::string after_kill = dir.Read("favorites.fav");
  // The file must be either the old content or one complete save of 62 bytes per entry, never a
  // mix of the two.
  EXPECT_TRUE(after_kill == "old\r\n" || after_kill.size() == big.size() * 62) << "a torn file";
  // The next save must remove the temporary file the killed save left behind.
  SaveListBox(dir / "favorites.fav", {"next"});
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"favorites.fav"});
  EXPECT_EQ(dir.Read("favorites.fav"), "next\r\n");
}

// ---------------------------------------------------------------- DisplayText

TEST(DisplayTextTest, ValidUtf8UnchangedEachNulAndInvalidByteReplaced) {
  // Valid UTF-8, including U+FFFD itself and U+10FFFF, passes through unchanged. Each NUL and each
  // byte of an invalid sequence becomes one U+FFFD; for example, the cut-off two-byte start gives
  // r + r and the value past U+10FFFF gives four.
  const std::string r = "\xef\xbf\xbd";  // U+FFFD
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xef\xbf\xbd", "\xef\xbf\xbd"},
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},  // U+10FFFF, the last code point
      {"caf\xe9", "caf" + r},
      {"a\xff"
       "b",
       "a" + r + "b"},
      {"\x80", r},
      {"\xe2\x82", r + r},  // cut off
      {"\xe2\x82"
       "A",
       r + r + "A"},                        // cut off before an ordinary character
      {"\xc0\xaf", r + r},                  // overlong '/'
      {"\xe0\x80\xaf", r + r + r},          // overlong '/'
      {"\xed\xa0\x80", r + r + r},          // surrogate
      {"\xf4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
      {"\xf8\x88\x80\x80\x80", r + r + r + r + r},
      {std::string("a\0b", 3), "a" + r + "b"},  // a widget's text would end at the NUL
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayText(c.bytes), c.shown) << c.bytes;
}

}  // namespace
}  // namespace nimbrel
