// Under the desktop themes people run (light, dark and high contrast) every text of the
// browser's own windows reads against its ground, and the toolbar's pictures sit on the strip
// without a ground of their own. The colours are read off the windows on the screen.
#include <gdk/gdk.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "favorites/frmFavorites.h"
#include "help/frmhelp.h"
#include "platform/colours.h"
#include "settings/frmSettings.h"
#include "support/browser_fixture.h"

namespace nimbrel::test {
namespace {

using namespace std::chrono_literals;

struct Theme {
  const char* name;  // as GTK_THEME would give it
  const char* gtk_theme;
  bool dark;
};
const Theme kThemes[] = {
    {"Adwaita", "Adwaita", false},
    {"Adwaita:dark", "Adwaita", true},
    {"HighContrast", "HighContrast", false},
};

// The desktop's theme for the length of a test: GTK follows the settings at once.
class ThemeFor {
 public:
  explicit ThemeFor(const Theme& theme) : settings_(Gtk::Settings::get_default()) {
    old_name_ = settings_->property_gtk_theme_name().get_value();
    old_dark_ = settings_->property_gtk_application_prefer_dark_theme().get_value();
    settings_->property_gtk_theme_name() = theme.gtk_theme;
    settings_->property_gtk_application_prefer_dark_theme() = theme.dark;
  }
  ~ThemeFor() {
    settings_->property_gtk_theme_name() = old_name_;
    settings_->property_gtk_application_prefer_dark_theme() = old_dark_;
  }
  ThemeFor(const ThemeFor&) = delete;
  ThemeFor& operator=(const ThemeFor&) = delete;

 private:
  Glib::RefPtr<Gtk::Settings> settings_;
  Glib::ustring old_name_;
  bool old_dark_ = false;
};

struct Rgb {
  int r, g, b;
  bool operator<(const Rgb& o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
};

double Contrast(const Rgb& a, const Rgb& b) {
  const auto colour = [](const Rgb& c) { return Colour{c.r / 255.0, c.g / 255.0, c.b / 255.0}; };
  return nimbrel::Contrast(colour(a), colour(b));
}

// What the screen shows of a control: the part of `width` x `height` pixels at (x, y) of it.
GdkPixbuf* Screenshot(Gtk::Widget& control, int x, int y, int width, int height) {
  Gtk::Widget* top = control.get_toplevel();
  int in_top_x = 0, in_top_y = 0;
  if (!control.translate_coordinates(*top, x, y, in_top_x, in_top_y)) return nullptr;
  return gdk_pixbuf_get_from_window(gtk_widget_get_window(top->gobj()), in_top_x, in_top_y, width,
                                    height);
}

// What the screen shows inside a control (its frame left out): the ground is its commonest
// colour, the text the colour that stands out most from it, as a reader sees the strokes.
struct Reading {
  Rgb ground{};
  Rgb text{};
  int colours = 0;
  double contrast() const { return Contrast(ground, text); }
};

Reading Read(Gtk::Widget& control, int inset) {
  Reading reading;
  GdkPixbuf* shot = Screenshot(control, inset, inset, control.get_allocated_width() - 2 * inset,
                               control.get_allocated_height() - 2 * inset);
  if (shot == nullptr) return reading;
  const int channels = gdk_pixbuf_get_n_channels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  std::map<Rgb, int> counts;
  for (int row = 0; row < gdk_pixbuf_get_height(shot); ++row)
    for (int column = 0; column < gdk_pixbuf_get_width(shot); ++column) {
      const guchar* p = pixels + row * stride + column * channels;
      ++counts[Rgb{p[0], p[1], p[2]}];
    }
  g_object_unref(shot);
  reading.colours = static_cast<int>(counts.size());
  if (counts.empty()) return reading;
  reading.ground = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                     return a.second < b.second;
                   })->first;
  reading.text = reading.ground;
  for (const auto& [colour, count] : counts)
    if (Contrast(colour, reading.ground) > reading.contrast()) reading.text = colour;
  return reading;
}

std::string Hex(const Rgb& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

struct Text {
  const char* what;
  std::function<Gtk::Widget&(Application&, form1&)> control;
  int inset;  // pixels of frame to leave out
};

class ThemeContrastTest : public BrowserTest {
 protected:
  // Runs `check` on a browser window shown under each theme in turn.
  void UnderEveryTheme(const std::function<void()>& check) {
    for (const Theme& theme : kThemes) {
      SCOPED_TRACE(theme.name);
      ThemeFor themed(theme);
      Start();
      main->unmaximize();
      WaitShown(*main);
      check();
      app.reset();
      RunPending();
    }
  }
};

TEST_F(ThemeContrastTest, TextsReadAtThreeToOneUnderEveryTheme) {
  using W = Gtk::Widget&;
  const Text texts[] = {
      {"Go!", [](Application&, form1& w) -> W { return w.Label2; }, 2},
      {"Search!", [](Application&, form1& w) -> W { return w.Label3; }, 2},
      {"Clear", [](Application&, form1& w) -> W { return w.Label4; }, 2},
      {"Address:", [](Application&, form1& w) -> W { return w.Label1; }, 0},
      {"the search box", [](Application&, form1& w) -> W { return *w.cmbsearch.get_entry(); }, 2},
      {"the help title", [](Application& a, form1&) -> W { return a.help().lblTitle; }, 0},
      {"Shortcut Keys", [](Application& a, form1&) -> W { return a.help().lblShortcutKeys; }, 0},
      {"Start-Up Page:", [](Application& a, form1&) -> W { return a.settings().lblStartupPage; },
       0},
      {"Number of Favorites:",
       [](Application& a, form1&) -> W { return a.favorites().lblNumberOfFavs; }, 0},
  };
  UnderEveryTheme([&] {
    for (const Text& text : texts) {
      SCOPED_TRACE(text.what);
      Gtk::Widget& control = text.control(*app, *main);
      auto* window = dynamic_cast<Gtk::Window*>(control.get_toplevel());
      ASSERT_NE(window, nullptr);
      // One window at a time on the screen, so that none covers another.
      window->show();
      window->present();
      WaitShown(*window);
      // Drawn once it shows more than its ground.
      Reading reading;
      ASSERT_TRUE(WaitUntil(
          [&] {
            RunPending();
            reading = Read(control, text.inset);
            return reading.colours > 2;
          },
          5s));
      EXPECT_GE(reading.contrast(), 3.0)
          << Hex(reading.text) << " on " << Hex(reading.ground);
      if (window != main) window->hide();
    }
  });
}

// The colour the screen shows at (x, y) of a control.
std::optional<Rgb> PixelAt(Gtk::Widget& control, int x, int y) {
  GdkPixbuf* shot = Screenshot(control, x, y, 1, 1);
  if (shot == nullptr) return std::nullopt;
  const guchar* p = gdk_pixbuf_get_pixels(shot);
  const Rgb colour{p[0], p[1], p[2]};
  g_object_unref(shot);
  return colour;
}

TEST_F(ThemeContrastTest, ToolbarPicturesSitOnTheStripWithoutAGroundOfTheirOwn) {
  UnderEveryTheme([&] {
    // The strip between the first two pictures, which lie 4 pixels apart.
    std::optional<Rgb> strip;
    ASSERT_TRUE(WaitUntil(
        [&] {
          RunPending();
          strip = PixelAt(main->Picture2, 62, 2);
          return strip.has_value();
        },
        5s));
    for (Picture* picture : {&main->Image7, &main->Image5, &main->Image4, &main->Image1,
                             &main->Image3, &main->Image2, &main->Image6, &main->Image8,
                             &main->Image9, &main->Image10, &main->Image11, &main->Image12,
                             &main->Image13, &main->Image20, &main->Image14}) {
      SCOPED_TRACE(picture->get_tooltip_text());
      // Its left corners: the progress bar lies over the last one's right edge.
      const int bottom = picture->get_allocated_height() - 1;
      for (const auto& [x, y] : {std::pair{0, 0}, std::pair{0, bottom}}) {
        const std::optional<Rgb> corner = PixelAt(*picture, x, y);
        ASSERT_TRUE(corner.has_value());
        EXPECT_EQ(Hex(*corner), Hex(*strip)) << "at " << x << "," << y;
      }
    }
  });
}

}  // namespace
}  // namespace nimbrel::test
