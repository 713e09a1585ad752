// Reading and writing the bookmarks HTML file other browsers exchange favorites in.
#include "favorites/bookmarks_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbrel {
namespace {

// As a browser exports it: folders inside folders, a toolbar folder, separators, a bookmarklet,
// a smart folder's place: query, a feed, character references and attributes in every style.
const char kExported[] = R"html(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<!-- This is an automatically generated file.
     It will be read and overwritten.
     DO NOT EDIT! -->
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<meta http-equiv="Content-Security-Policy"
      content="default-src 'self'; script-src 'none'; img-src data: *; object-src 'none'"></meta>
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks Menu</H1>

<DL><p>
    <DT><A HREF="place:parent=menu________&amp;excludeItems=1" ADD_DATE="1700000000">Recent Tags</A>
    <DT><H3 ADD_DATE="1700000001" LAST_MODIFIED="1700000002" PERSONAL_TOOLBAR_FOLDER="true">Bookmarks Toolbar</H3>
    <DL><p>
        <DT><A HREF="https://www.debian.org/" ADD_DATE="1700000003" ICON="data:image/png;base64,iVBORw0KGgo=">Debian &mdash; The Universal OS</A>
        <DT><A HREF="javascript:(function(){alert('hi')})()" ADD_DATE="1700000004">Say hi</A>
        <DT><H3 ADD_DATE="1700000005">Reading &amp; News</H3>
        <DL><p>
            <DT><A HREF="https://news.example.com/?a=1&amp;b=2" ADD_DATE="1700000006" TAGS="news,daily">News &lt;daily&gt;</A>
            <HR>
            <DT><a href='https://example.org/caf&#xE9;?q=&#39;x&#39;'>Caf&eacute;</a>
            <DT><A FEEDURL="https://blog.example.net/feed" HREF=https://blog.example.net/ >Blog</A>
            <DD>A description, with <b>markup</b> in it.
        </DL><p>
    </DL><p>
    <HR>
    <DT><A HREF="  HTTP://Upper.Example.COM/Path  ">Shouting</A>
    <DT><A HREF="data:text/html,<p>hi</p>">Data page</A>
    <DT><A HREF="file:///home/user/notes.html">Notes</A>
    <DT><A HREF="">Empty</A>
    <DT><A NAME="anchor">No address</A>
    <DT><A HREF="https://www.debian.org/">Debian again</A>
</DL><p>
)html";

TEST(BookmarksFileTest, AnExportedFileGivesItsWebLinksInOrderWithFoldersFlattened) {
  const BookmarksRead read = ReadBookmarksHtml(kExported);
  ASSERT_TRUE(read.ok()) << read.reason;
  const std::vector<std::string> expected = {
      "https://www.debian.org/",
      "https://news.example.com/?a=1&b=2",
      "https://example.org/caf\xc3\xa9?q='x'",
      "https://blog.example.net/",
      "HTTP://Upper.Example.COM/Path",
      "file:///home/user/notes.html",
      "https://www.debian.org/",
  };
  EXPECT_EQ(read.addresses, expected);
}

TEST(BookmarksFileTest, TheDoctypeMayVaryInCaseBlanksAndByteOrderMark) {
  for (const std::string start :
       {"<!DOCTYPE NETSCAPE-Bookmark-file-1>", "<!doctype netscape-bookmark-file-1>",
        "\xEF\xBB\xBF<!DOCTYPE NETSCAPE-Bookmark-file-1>", "\n\n  <!DOCTYPE  NETSCAPE-Bookmark-file-1 >"}) {
    SCOPED_TRACE(start);
    const BookmarksRead read = ReadBookmarksHtml(start + "\n<DL><DT><A HREF=\"https://a/\">a</A></DL>");
    ASSERT_TRUE(read.ok()) << read.reason;
    EXPECT_EQ(read.addresses, std::vector<std::string>{"https://a/"});
  }
}

TEST(BookmarksFileTest, ForeignDamagedAndHugeFilesAreRefusedWhole) {
  const std::string doctype = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n";
  struct Case {
    std::string text;
    BookmarksRead::Outcome outcome;
  };
  const Case cases[] = {
      {"", BookmarksRead::Outcome::kNotBookmarks},
      {"<!DOCTYPE html><a href=\"https://a/\">a</a>", BookmarksRead::Outcome::kNotBookmarks},
      {"{\"roots\": {\"bookmark_bar\": {}}}", BookmarksRead::Outcome::kNotBookmarks},
      {"\x89PNG\r\n\x1a\n", BookmarksRead::Outcome::kNotBookmarks},
      {"<!DOCTYPE NETSCAPE-Bookmark-file-1", BookmarksRead::Outcome::kNotBookmarks},
      {doctype + "<DL><DT><A HREF=\"https://a/\">a</A><DT><A HREF=\"https://b",
       BookmarksRead::Outcome::kDamaged},
      {doctype + "<DL><!-- a comment never closed <DT><A HREF=\"https://a/\">",
       BookmarksRead::Outcome::kDamaged},
      {doctype + std::string("<A HREF=\"https://a/\">a</A>\0\0\0", 27),
       BookmarksRead::Outcome::kDamaged},
      {doctype + std::string(kBookmarksFileCap, ' '), BookmarksRead::Outcome::kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 80)));
    const BookmarksRead read = ReadBookmarksHtml(c.text);
    EXPECT_EQ(read.outcome, c.outcome);
    EXPECT_FALSE(read.reason.empty());
    EXPECT_TRUE(read.addresses.empty());
  }
  // A file with the DOCTYPE and no link is read, with nothing in it.
  const BookmarksRead empty = ReadBookmarksHtml(doctype + "<DL><p>\n</DL><p>\n");
  EXPECT_TRUE(empty.ok());
  EXPECT_TRUE(empty.addresses.empty());
}

TEST(BookmarksFileTest, AnExportedFileReadsBackAsTheFavoritesItHolds) {
  const std::vector<std::string> favorites = {
      "https://www.debian.org/", "https://example.com/?a=1&b=<2>&c=\"3\"",
      "http://127.0.0.1:8000/caf\xc3\xa9", "file:///tmp/a%20b.html"};
  const std::string html = BookmarksHtml(favorites);
  EXPECT_EQ(html.rfind("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n", 0), 0u);
  const BookmarksRead read = ReadBookmarksHtml(html);
  ASSERT_TRUE(read.ok()) << read.reason;
  EXPECT_EQ(read.addresses, favorites);
  // Bytes that are not text are written as replacement characters, so the file stays UTF-8.
  EXPECT_NE(BookmarksHtml({"https://a/\xff"}).find("https://a/\xEF\xBF\xBD"), std::string::npos);
  EXPECT_TRUE(ReadBookmarksHtml(BookmarksHtml({})).addresses.empty());
}

TEST(BookmarksFileTest, ImportAddsOnlyAddressesNotInTheListYet) {
  EXPECT_EQ(AddressesToAdd({"https://a/", "https://b/"},
                           {"https://c/", "https://a/", "https://d/", "https://c/", "https://B/"}),
            (std::vector<std::string>{"https://c/", "https://d/", "https://B/"}));
  EXPECT_TRUE(AddressesToAdd({"https://a/"}, {"https://a/"}).empty());
  EXPECT_EQ(AddressesToAdd({}, {"https://a/"}), std::vector<std::string>{"https://a/"});
}

}  // namespace
}  // namespace nimbrel
