/*
 * Checks the address box's limits and how it takes dropped text. AddressBoxHolds goes by byte
 * length against kAddressBoxBytes, while CharacterCount counts UTF-8 characters, so the two can
 * disagree. DroppedText turns whatever is dropped into one trimmed line.
 */
#include "browser/address_box.h"

#include <gtest/gtest.h>

#include <string>

namespace nimbrel {
namespace {

TEST(AddressBoxTest, HoldsUpToItsBytesAndCountsCharacters) {
  struct Case {
    const char* what;
    std::string address;
    bool held;
    std::size_t characters;
  };
  std::string accented;
  // 40000 characters make 80000 bytes, and this case expects the text not held, so the limit is in
  // bytes while the count stays 40000.
  for (int i = 0; i < 40000; ++i) accented += "\xc3\xa9";  // é: two bytes, one character
  const Case cases[] = {
      {"empty", "", true, 0},
      {"as long as it holds", std::string(kAddressBoxBytes, 'a'), true, kAddressBoxBytes},
      {"one byte more", std::string(kAddressBoxBytes + 1, 'a'), false, kAddressBoxBytes + 1},
      {"far more", std::string(130000, 'a'), false, 130000},
      {"fewer characters than it holds, but more bytes", accented, false, 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AddressBoxHolds(c.address), c.held);
    EXPECT_EQ(CharacterCount(c.address), c.characters);
  }
  EXPECT_EQ(AddressTooLongText(130000), "Address too long (130000 characters)");
}

TEST(AddressBoxTest, DroppedTextBecomesOneLine) {
  const struct {
    const char* dropped;
    const char* line;
  } cases[] = {
      {"http://example.org/", "http://example.org/"},
      {"  example.org \n", "example.org"},
      {"two\nlines", "two lines"},
      {"windows\r\nline ends\r\n", "windows line ends"},
      {"\n\nblank lines first\n\n\nand between", "blank lines first and between"},
      {"\tspaces  inside stay\t", "spaces  inside stay"},
      {"\n \n", ""},
      {"", ""},
  };
  // Line ends join lines with one space, blank lines vanish, and the ends are trimmed, while runs
  // of spaces inside stay.
  for (const auto& c : cases) EXPECT_EQ(DroppedText(c.dropped), c.line) << c.dropped;
}

}  // namespace
}  // namespace nimbrel
