// Test main for everything that needs a display: GTK is set up once per test process.
#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <cstring>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return RUN_ALL_TESTS();
  Gtk::Main kit(argc, argv);
  return RUN_ALL_TESTS();
}
