/* A seat for a headless Weston: a keyboard and a pointer that no hardware drives. Weston's
 * headless backend has no input at all, and a Wayland client without a seat has no keyboard
 * focus, no clipboard and no pointer, so windows under test would behave as on no desktop.
 * Loaded with `weston --backend=headless-backend.so --modules=/path/to/nimbrel_weston_seat.so`.
 * The compositor gives the keyboard's focus to the window it activates, as on any desktop; the
 * tests' own events are dispatched by GTK in the test process. */
#include <libweston/libweston.h>
#include <stdlib.h>
#include <wayland-server-core.h>

/* Exported by libweston for its backends, not declared in its public headers. */
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *compositor,
                      const char *name);
void weston_seat_release(struct weston_seat *seat);
int weston_seat_init_pointer(struct weston_seat *seat);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);

struct test_seat {
  struct weston_seat seat;
  struct wl_listener compositor_destroyed;
};

static void release(struct wl_listener *listener, void *data) {
  struct test_seat *test = wl_container_of(listener, test, compositor_destroyed);
  (void)data;
  weston_seat_release(&test->seat);
  free(test);
}

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[]) {
  (void)argc;
  (void)argv;
  struct test_seat *test = calloc(1, sizeof *test);
  if (test == NULL) return -1;
  weston_seat_init(&test->seat, compositor, "default");
  if (weston_seat_init_pointer(&test->seat) < 0 ||
      weston_seat_init_keyboard(&test->seat, NULL) < 0) {
    weston_seat_release(&test->seat);
    free(test);
    return -1;
  }
  test->compositor_destroyed.notify = release;
  wl_signal_add(&compositor->destroy_signal, &test->compositor_destroyed);
  return 0;
}
