/* Moves and clicks the pointer and presses keys through KWin's
 * org_kde_kwin_fake_input protocol, which KWin offers to any client while its
 * permission checks are off (KWIN_WAYLAND_NO_PERMISSION_CHECKS=1): the events
 * reach Wayland and XWayland clients as a person's would.
 *
 *   tembrix-fake-input ACTION...
 *     move X Y          the pointer to X, Y (global, logical pixels)
 *     press CODE        a button down (Linux input codes: 272 left, 273 right)
 *     release CODE      that button up
 *     click CODE        press and release
 *     key CODE          press and release a key (1 Escape, 28 Enter)
 *     wait MS           a pause
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static struct org_kde_kwin_fake_input *fake_input;

static void on_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                      uint32_t version) {
  (void)data;
  if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
    fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
  }
}

static void on_global_remove(void *data, struct wl_registry *registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static void pause_ms(long ms) {
  struct timespec delay = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&delay, NULL);
}

static int usage(void) {
  fprintf(stderr, "usage: tembrix-fake-input [move X Y | press CODE | release CODE | click CODE | key CODE | wait MS]...\n");
  return 2;
}

int main(int argc, char **argv) {
  struct wl_display *display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "tembrix-fake-input: no Wayland display\n");
    return 1;
  }
  struct wl_registry *registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, NULL);
  wl_display_roundtrip(display);
  if (!fake_input) {
    fprintf(stderr, "tembrix-fake-input: the compositor offers no org_kde_kwin_fake_input (version 4)\n");
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(fake_input, "tembrix-fake-input", "shell tests");

  for (int i = 1; i < argc; ++i) {
    const char *action = argv[i];
    const int operands = strcmp(action, "move") == 0 ? 2 : 1;
    if (i + operands >= argc) return usage();
    if (strcmp(action, "move") == 0) {
      org_kde_kwin_fake_input_pointer_motion_absolute(fake_input, wl_fixed_from_double(atof(argv[i + 1])),
                                                      wl_fixed_from_double(atof(argv[i + 2])));
    } else if (strcmp(action, "press") == 0 || strcmp(action, "release") == 0) {
      org_kde_kwin_fake_input_button(fake_input, (uint32_t)atoi(argv[i + 1]),
                                     strcmp(action, "press") == 0 ? WL_POINTER_BUTTON_STATE_PRESSED
                                                                  : WL_POINTER_BUTTON_STATE_RELEASED);
    } else if (strcmp(action, "click") == 0) {
      org_kde_kwin_fake_input_button(fake_input, (uint32_t)atoi(argv[i + 1]), WL_POINTER_BUTTON_STATE_PRESSED);
      wl_display_roundtrip(display);
      pause_ms(40);
      org_kde_kwin_fake_input_button(fake_input, (uint32_t)atoi(argv[i + 1]), WL_POINTER_BUTTON_STATE_RELEASED);
    } else if (strcmp(action, "key") == 0) {
      org_kde_kwin_fake_input_keyboard_key(fake_input, (uint32_t)atoi(argv[i + 1]), WL_KEYBOARD_KEY_STATE_PRESSED);
      wl_display_roundtrip(display);
      pause_ms(40);
      org_kde_kwin_fake_input_keyboard_key(fake_input, (uint32_t)atoi(argv[i + 1]), WL_KEYBOARD_KEY_STATE_RELEASED);
    } else if (strcmp(action, "wait") == 0) {
      pause_ms(atol(argv[i + 1]));
    } else {
      return usage();
    }
    i += operands;
    wl_display_roundtrip(display);
  }
  org_kde_kwin_fake_input_destroy(fake_input);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return 0;
}
