#include <gtest/gtest.h>

#include "app/display_backend.h"

namespace tembrix {
namespace {

// What the compositors of the desktops people run advertise (trimmed to the
// globals that matter, plus a few that all of them share).
const std::vector<std::string> kSway = {
    "wl_compositor", "wl_shm", "xdg_wm_base", "zwlr_layer_shell_v1", "zxdg_output_manager_v1",
    "org_kde_kwin_server_decoration_manager", "zxdg_decoration_manager_v1", "xdg_activation_v1",
    "zwlr_virtual_pointer_manager_v1"};
const std::vector<std::string> kKWin = {
    "wl_compositor", "wl_shm", "xdg_wm_base", "zwlr_layer_shell_v1", "org_kde_plasma_shell",
    "org_kde_kwin_server_decoration_manager", "kde_output_device_v2", "xdg_activation_v1"};
const std::vector<std::string> kMutter = {"wl_compositor", "wl_shm", "xdg_wm_base", "gtk_shell1",
                                          "xdg_activation_v1"};
const std::vector<std::string> kWeston = {"wl_compositor", "wl_shm", "xdg_wm_base", "weston_desktop_shell"};

struct BackendCase {
  const char* what;
  std::vector<std::string> globals;
  bool x11;
  const char* desktop;
  DisplayBackend expected;
};

// Named by the case in test lists, not by its bytes.
void PrintTo(const BackendCase& c, std::ostream* os) { *os << c.what; }

class Backend : public testing::TestWithParam<BackendCase> {};

TEST_P(Backend, FollowsWhereThePopupCanBePlaced) {
  const auto& c = GetParam();
  DisplaySession session{c.globals, c.x11, c.desktop};
  EXPECT_EQ(chooseDisplayBackend(session), c.expected) << c.what;
}

using enum DisplayBackend;
INSTANTIATE_TEST_SUITE_P(
    Cases, Backend,
    testing::Values(
        BackendCase{"x11 session", {}, true, "XFCE", X11},
        // Nothing answered on WAYLAND_DISPLAY and no DISPLAY: GTK reports it.
        BackendCase{"no display at all", {}, false, "", X11},
        // sway centres X11 windows: a layer surface on Wayland instead.
        BackendCase{"sway with xwayland", kSway, true, "sway", Wayland},
        BackendCase{"sway without xwayland", kSway, false, "sway", Wayland},
        // A wlroots compositor that calls itself nothing in particular.
        BackendCase{"other wlroots compositor", kSway, true, "", Wayland},
        // KWin offers layer shell too, but places XWayland windows as asked.
        BackendCase{"kwin with xwayland", kKWin, true, "KDE", X11},
        BackendCase{"kwin without the desktop hint", kKWin, true, "", X11},
        BackendCase{"kwin without xwayland", kKWin, false, "KDE", Wayland},
        BackendCase{"mutter with xwayland", kMutter, true, "ubuntu:GNOME", X11},
        BackendCase{"mutter without xwayland", kMutter, false, "GNOME", Wayland},
        // The desktop hint alone keeps a known X11 placement.
        BackendCase{"sway globals but a kde session", kSway, true, "KDE", X11},
        BackendCase{"no layer shell, xwayland there", kWeston, true, "weston", X11},
        BackendCase{"no layer shell, no xwayland", kWeston, false, "weston", Wayland}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) if (c == ' ' || c == ',') c = '_';
      return name;
    });

TEST(Backend, TheListGivesGdkAFallback) {
  EXPECT_STREQ(gdkBackends(DisplayBackend::X11), "x11,*");
  EXPECT_STREQ(gdkBackends(DisplayBackend::Wayland), "wayland,x11,*");
}

}  // namespace
}  // namespace tembrix
