/* Gives sway's seat a pointer and a keyboard: a headless sway has no input
 * device, so its seat has neither, `swaymsg seat - cursor ...` reaches nobody
 * and no surface ever gets the keyboard focus. Holds a zwlr_virtual_pointer_v1
 * and a zwp_virtual_keyboard_v1 (US layout) until it is stopped; prints
 * "ready" once both exist. Reads key presses from the named pipe given as its
 * argument, one a line: "key CODE" with a Linux input event code (1 = Escape,
 * 30 = a), pressed and released.
 *
 *   tembrix-virtual-input FIFO */
#define _GNU_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-input-client.h"

static struct zwlr_virtual_pointer_manager_v1 *pointer_manager;
static struct zwp_virtual_keyboard_manager_v1 *keyboard_manager;
static struct wl_seat *seat;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version) {
  (void)data;
  (void)version;
  if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    pointer_manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
  } else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    keyboard_manager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
  } else if (strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  }
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener listener = {global, global_remove};

static uint32_t now_ms(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

/* The keymap goes to the compositor as a file descriptor. */
static int keymap_fd(size_t *size) {
  struct xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  struct xkb_rule_names names = {NULL, NULL, "us", NULL, NULL};
  struct xkb_keymap *keymap = context ? xkb_keymap_new_from_names(context, &names, 0) : NULL;
  char *text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : NULL;
  int fd = -1;
  if (text) {
    *size = strlen(text) + 1;
    fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd >= 0 && write(fd, text, *size) != (ssize_t)*size) {
      close(fd);
      fd = -1;
    }
  }
  free(text);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return fd;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: tembrix-virtual-input FIFO\n");
    return 2;
  }
  /* Opened for writing too, so that the pipe never reports its end when a
   * writer closes it. */
  int keys = open(argv[1], O_RDWR | O_CLOEXEC);
  if (keys < 0) {
    perror("tembrix-virtual-input: the key pipe");
    return 1;
  }
  struct wl_display *display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "virtual_input: cannot connect to the Wayland display\n");
    return 1;
  }
  struct wl_registry *registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, NULL);
  wl_display_roundtrip(display);
  if (!pointer_manager || !keyboard_manager || !seat) {
    fprintf(stderr, "virtual_input: the compositor lacks virtual pointer or keyboard support\n");
    return 1;
  }
  zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointer_manager, seat);
  struct zwp_virtual_keyboard_v1 *keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboard_manager, seat);
  size_t size = 0;
  int fd = keymap_fd(&size);
  if (fd < 0) {
    fprintf(stderr, "virtual_input: no keymap\n");
    return 1;
  }
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
  close(fd);
  wl_display_roundtrip(display);
  printf("ready\n");
  fflush(stdout);

  struct pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {keys, POLLIN, 0}};
  char pending[256];
  size_t used = 0;
  for (;;) {
    wl_display_flush(display);
    if (poll(fds, 2, -1) < 0) break;
    if (fds[0].revents & POLLIN) {
      if (wl_display_dispatch(display) == -1) break;
    }
    if (fds[0].revents & (POLLERR | POLLHUP)) break;
    if (!(fds[1].revents & POLLIN)) continue;
    ssize_t got = read(keys, pending + used, sizeof pending - 1 - used);
    if (got <= 0) continue;
    used += (size_t)got;
    pending[used] = '\0';
    /* Every whole line is one command; a partial one waits for its end. */
    char *line = pending;
    for (char *end; (end = strchr(line, '\n')) != NULL; line = end + 1) {
      *end = '\0';
      unsigned code = 0;
      if (sscanf(line, "key %u", &code) == 1) {
        zwp_virtual_keyboard_v1_key(keyboard, now_ms(), code, WL_KEYBOARD_KEY_STATE_PRESSED);
        zwp_virtual_keyboard_v1_key(keyboard, now_ms(), code, WL_KEYBOARD_KEY_STATE_RELEASED);
        wl_display_roundtrip(display);
        printf("sent %u\n", code);
        fflush(stdout);
      }
    }
    used = strlen(line);
    memmove(pending, line, used);
    if (used == sizeof pending - 1) used = 0; /* a line that long is no command */
  }
  return 0;
}
