// main() for tests that need GTK: a display is required, so they run in the
// session that scripts/test.sh sets up.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();  // listing needs no display
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "these tests need an X display (run them through scripts/test.sh)\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
