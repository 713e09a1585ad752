// Pictures are drawn from artwork made for the screen's scale: at two pixels to a point, every
// picture gets twice the pixels, at the same size in points. CTest runs this once more with
// GDK_SCALE=2.
#include <cairo.h>

#include <cstdlib>

#include "help/frmhelp.h"
#include "platform/controls.h"
#include "support/browser_fixture.h"

namespace nimbrel::test {
namespace {

struct Pixels {
  int width = 0;
  int height = 0;
  double scale = 0;  // pixels to a point
};

// The pixels a picture's image is given, whatever form they come in.
Pixels PixelsOf(Picture& picture) {
  Gtk::Image& image = picture.image();
  if (image.get_storage_type() == Gtk::IMAGE_PIXBUF) {
    const auto pixbuf = image.get_pixbuf();
    return {pixbuf->get_width(), pixbuf->get_height(), 1};
  }
  if (image.get_storage_type() == Gtk::IMAGE_SURFACE) {
    cairo_surface_t* surface = nullptr;
    g_object_get(image.gobj(), "surface", &surface, nullptr);
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return {};
    double x_scale = 0, y_scale = 0;
    cairo_surface_get_device_scale(surface, &x_scale, &y_scale);
    Pixels pixels{cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
                  x_scale == y_scale ? x_scale : 0};
    cairo_surface_destroy(surface);
    return pixels;
  }
  return {};
}

class SharpPicturesTest : public BrowserTest {};

TEST_F(SharpPicturesTest, EveryPictureHasThePixelsOfTheScreensScale) {
  Start();
  frmhelp& help = app->help();
  help.show();
  ASSERT_TRUE(WaitUntil([&] { return main->get_mapped() && help.get_mapped(); }));
  RunPending();

  const int scale = main->get_scale_factor();
  // Run with GDK_SCALE, the display must have taken it.
  if (const char* asked = std::getenv("GDK_SCALE")) {
    EXPECT_EQ(scale, std::atoi(asked));
  }

  std::vector<Picture*> pictures = {&main->Image7,  &main->Image5,  &main->Image4,  &main->Image1,
                                    &main->Image3,  &main->Image2,  &main->Image6,  &main->Image8,
                                    &main->Image9,  &main->Image10, &main->Image11, &main->Image12,
                                    &main->Image13, &main->Image20, &main->Image14, &main->Image18,
                                    &main->Image19};
  for (auto* column : {&help.left, &help.right})
    for (auto& row : *column) pictures.push_back(&row->picture);
  ASSERT_EQ(pictures.size(), 17u + 14u);

  for (Picture* picture : pictures) {
    SCOPED_TRACE(picture->get_tooltip_text());
    // The place and size as designed, in points.
    int width = 0, height = 0;
    picture->get_size_request(width, height);
    EXPECT_EQ(picture->get_allocated_width(), width);
    EXPECT_EQ(picture->get_allocated_height(), height);
    const Pixels pixels = PixelsOf(*picture);
    EXPECT_EQ(pixels.scale, scale);
    EXPECT_EQ(pixels.width, width * scale);
    EXPECT_EQ(pixels.height, height * scale);
  }
}

}  // namespace
}  // namespace nimbrel::test
