// The address box takes no address it cannot hold whole: GTK would cut it without a word.
#include "browser/address_box.h"

#include <gtkmm/clipboard.h>

#include "support/browser_fixture.h"
#include "support/input.h"

namespace nimbrel::test {
namespace {

constexpr guint kCtrl = GDK_CONTROL_MASK;

class AddressBoxTest : public BrowserTest {
 protected:
  void Key(guint keyval, guint modifiers = 0) {
    test::PressKey(GTK_WIDGET(main->gobj()), keyval, modifiers);
    RunPending();
  }
  // Ctrl+V in the address box with `text` on the clipboard.
  void Paste(const std::string& text) {
    Gtk::Clipboard::get()->set_text(text);
    Key(GDK_KEY_v, kCtrl);
  }
  std::string Box() const { return main->Combo1.get_text(); }
  std::string Status() const { return main->lblStatus.get_text(); }
};

TEST_F(AddressBoxTest, TheBoxHoldsWhatItsRuleSaysAndNoMore) {
  // The rule's number is GTK's: the box itself cuts one byte more.
  Gtk::Entry box;
  box.set_text(std::string(kAddressBoxBytes, 'a'));
  EXPECT_EQ(box.get_text().bytes(), kAddressBoxBytes);
  box.set_text(std::string(kAddressBoxBytes + 1, 'a'));
  EXPECT_EQ(box.get_text().bytes(), kAddressBoxBytes);
}

TEST_F(AddressBoxTest, PastedAddressItCannotHoldIsRefusedAndTheBoxKeepsItsText) {
  Start();
  WaitShown(*main);
  const std::string before = Box();
  const std::string pasted = "https://example.com/?q=" + std::string(130000 - 23, 'a');
  const struct {
    const char* what;
    std::vector<guint> keys;  // before the paste
    std::size_t characters;   // of the address the paste would make
  } cases[] = {
      {"over the whole text, selected", {GDK_KEY_l}, 130000},
      {"at the end of the text", {GDK_KEY_l, GDK_KEY_End}, before.size() + 130000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const guint key : c.keys) Key(key, key == GDK_KEY_End ? 0 : kCtrl);
    Paste(pasted);
    EXPECT_EQ(Status(), AddressTooLongText(c.characters));
    EXPECT_EQ(Box(), before);
  }
  // Enter sends the text the box kept, never a cut of the paste.
  Key(GDK_KEY_Return);
  EXPECT_EQ(EngineOf(*main).Navigations().back(), before);
}

TEST_F(AddressBoxTest, AddressAsLongAsTheBoxHoldsIsTakenWholeAndOneKeyMoreIsRefused) {
  Start();
  WaitShown(*main);
  const std::string longest = "https://example.com/?q=" + std::string(kAddressBoxBytes - 23, 'a');
  Key(GDK_KEY_l, kCtrl);
  Paste(longest);
  ASSERT_EQ(Box(), longest);
  Key(GDK_KEY_b);
  EXPECT_EQ(Status(), AddressTooLongText(kAddressBoxBytes + 1));
  EXPECT_EQ(Box(), longest);
  Key(GDK_KEY_Return);
  EXPECT_EQ(EngineOf(*main).Navigations().back(), longest);
}

}  // namespace
}  // namespace nimbrel::test
