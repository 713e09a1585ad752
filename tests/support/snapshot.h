// What a widget draws, through its own drawing, as red, green and blue per pixel.
#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/widget.h>

#include <array>

namespace nimbrel::test {

// What a widget draws at its allocated size; white where it draws nothing.
class Snapshot {
 public:
  explicit Snapshot(Gtk::Widget& widget)
      : surface_(Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, widget.get_allocated_width(),
                                             widget.get_allocated_height())) {
    auto cr = Cairo::Context::create(surface_);
    cr->set_source_rgb(1, 1, 1);
    cr->paint();
    gtk_widget_draw(widget.gobj(), cr->cobj());
    surface_->flush();
  }
  std::array<int, 3> at(int x, int y) const {
    const unsigned char* p = surface_->get_data() + y * surface_->get_stride() + x * 4;
    return {p[2], p[1], p[0]};
  }
  int width() const { return surface_->get_width(); }
  int height() const { return surface_->get_height(); }

 private:
  Cairo::RefPtr<Cairo::ImageSurface> surface_;
};

}  // namespace nimbrel::test
