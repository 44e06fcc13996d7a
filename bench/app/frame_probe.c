/* Watches what the X server shows of one program's window, for the
   benchmarks: every time the screen is damaged while armed, it reads the
   window's area back from the root window (what the user sees) and keeps a
   small thumbnail of each new frame with its CLOCK_MONOTONIC time. The driver
   then asks for the first kept frame that matches a reference taken once the
   page had settled, so "shown" means the page's own pixels, not a blank or
   half-drawn window.

   Commands on standard input, one a line; each gets one answer line:
     arm PID        forget kept frames; record frames of PID's viewable window
     ref            keep the window's current content as the reference;
                    "ref W H S": S = the share of its most common colour (a
                    blank window is one colour, the page is not)
     same           "same 1" when the window still shows the reference
     first          "first T N": T = time of the first frame matching the
                    reference (or -1), N = frames kept since arm
     stash          sets the kept frames aside (the first open, whose
                    reference comes from a later one); "stash N"
     stashed        "first T N" for the frames set aside
     dump DIR       writes the kept and the stashed frames as thumbnails
                    DIR/frame-NNN-T.ppm and DIR/stashed-NNN-T.ppm, for a look
                    at what was shown; "dump N"
     count SECONDS  "count N T": distinct frames shown during SECONDS, and
                    the time at the start of the count
     quit
   Times are seconds of CLOCK_MONOTONIC, the clock of Python's
   time.monotonic(). */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

enum { kStep = 4, kMaxFrames = 4096, kTolerance = 24 };
/* A frame shows the page when this share of its sampled pixels matches. */
static const double kMatchShare = 0.97;
/* ... and this share of the pixels the page draws away from its background
   (a new tile still growing in does not hold it back). */
static const double kDrawnShare = 0.85;

typedef struct {
  double time;
  int w, h; /* thumbnail size */
  unsigned char* rgb;
} Frame;

static Display* dpy;
static Window root;
static Atom netWmPid;
static int screenW, screenH;
static int xerror;

static Frame frames[kMaxFrames];
static int frameCount;
static Frame stashed[kMaxFrames];
static int stashedCount;
static Frame reference;
static pid_t armedPid;
static Window target;

static XShmSegmentInfo shm;
static XImage* shmImage;

static double now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

static int onXError(Display* d, XErrorEvent* e) {
  (void)d;
  xerror = e->error_code;
  return 0;
}

static long windowPid(Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  long pid = -1;
  if (XGetWindowProperty(dpy, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && count == 1 && format == 32) {
    pid = (long)*(unsigned long*)data;
  }
  if (data) XFree(data);
  return pid;
}

/* The viewable window of the armed program at least 100 x 100 in size,
   looked up two levels down from the root (frames of the window manager,
   then the clients in them). */
static Window findTarget(Window parent, int depth) {
  Window rootReturn, parentReturn, *children = NULL;
  unsigned int n = 0;
  if (!XQueryTree(dpy, parent, &rootReturn, &parentReturn, &children, &n)) return None;
  Window found = None;
  for (unsigned int i = n; i-- > 0 && found == None;) {
    XWindowAttributes attributes;
    xerror = 0;
    if (!XGetWindowAttributes(dpy, children[i], &attributes) || xerror) continue;
    if (attributes.map_state != IsViewable) continue;
    if (attributes.width >= 100 && attributes.height >= 100 && windowPid(children[i]) == armedPid) {
      found = children[i];
    } else if (depth > 0) {
      found = findTarget(children[i], depth - 1);
    }
  }
  if (children) XFree(children);
  return found;
}

/* Reads the target's area from the root window into a thumbnail. */
static int grab(Frame* out) {
  if (!armedPid) return 0;
  XWindowAttributes attributes;
  xerror = 0;
  if (target == None || !XGetWindowAttributes(dpy, target, &attributes) || xerror ||
      attributes.map_state != IsViewable) {
    target = findTarget(root, 2);
    if (target == None) return 0;
    if (!XGetWindowAttributes(dpy, target, &attributes)) return 0;
  }
  int x, y;
  Window child;
  XTranslateCoordinates(dpy, target, root, 0, 0, &x, &y, &child);
  int w = attributes.width, h = attributes.height;
  if (x < 0) { w += x; x = 0; }
  if (y < 0) { h += y; y = 0; }
  if (x + w > screenW) w = screenW - x;
  if (y + h > screenH) h = screenH - y;
  if (w <= 0 || h <= 0) return 0;
  XImage* image;
  XImage* plain = NULL;
  if (shmImage && w <= shmImage->width && h <= shmImage->height) {
    xerror = 0;
    /* Reads into the start of the shared image, rows packed at the width read. */
    shmImage->width = w;
    shmImage->height = h;
    shmImage->bytes_per_line = w * 4;
    if (!XShmGetImage(dpy, root, shmImage, x, y, AllPlanes) || xerror) {
      shmImage->width = screenW;
      shmImage->height = screenH;
      shmImage->bytes_per_line = screenW * 4;
      return 0;
    }
    image = shmImage;
  } else {
    plain = XGetImage(dpy, root, x, y, w, h, AllPlanes, ZPixmap);
    if (!plain) return 0;
    image = plain;
  }
  out->time = now();
  out->w = (w + kStep - 1) / kStep;
  out->h = (h + kStep - 1) / kStep;
  out->rgb = malloc((size_t)out->w * out->h * 3);
  unsigned char* p = out->rgb;
  for (int ty = 0; ty < out->h; ++ty) {
    const unsigned char* row = (const unsigned char*)image->data + (size_t)ty * kStep * image->bytes_per_line;
    for (int tx = 0; tx < out->w; ++tx) {
      const unsigned char* px = row + (size_t)tx * kStep * 4; /* 24-bit depth, 32 bits a pixel */
      *p++ = px[2];
      *p++ = px[1];
      *p++ = px[0];
    }
  }
  if (shmImage) {
    shmImage->width = screenW;
    shmImage->height = screenH;
    shmImage->bytes_per_line = screenW * 4;
  }
  if (plain) XDestroyImage(plain);
  return 1;
}

static int sameFrame(const Frame* a, const Frame* b) {
  return a->w == b->w && a->h == b->h && memcmp(a->rgb, b->rgb, (size_t)a->w * a->h * 3) == 0;
}

static int near(const unsigned char* a, const unsigned char* b) {
  return abs(a[0] - b[0]) <= kTolerance && abs(a[1] - b[1]) <= kTolerance && abs(a[2] - b[2]) <= kTolerance;
}

/* The reference's most common colour (sampled): the page's background. */
static unsigned char background[3];

/* A frame shows the page when nearly all of it matches the reference and
   most of the page's own drawing (the reference's pixels away from its
   background colour: text, cards, the board) is there: a blank window of
   a colour near the page's background matches the first test only. */
static int matchesReference(const Frame* f) {
  if (!reference.rgb || f->w != reference.w || f->h != reference.h) return 0;
  size_t n = (size_t)f->w * f->h, good = 0, drawn = 0, drawnGood = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char* a = f->rgb + i * 3;
    const unsigned char* b = reference.rgb + i * 3;
    const int same = near(a, b);
    good += same;
    if (!near(b, background)) {
      ++drawn;
      drawnGood += same;
    }
  }
  return good >= kMatchShare * n && drawn > 0 && drawnGood >= kDrawnShare * drawn;
}

/* Finds the thumbnail's most common colour (sampled) into `background`;
   returns the share of the thumbnail it takes. */
static double findBackground(const Frame* f) {
  size_t n = (size_t)f->w * f->h, best = 0;
  for (size_t i = 0; i < n; i += 97) {
    size_t same = 0;
    for (size_t j = 0; j < n; ++j) same += memcmp(f->rgb + i * 3, f->rgb + j * 3, 3) == 0;
    if (same > best) {
      best = same;
      memcpy(background, f->rgb + i * 3, 3);
    }
  }
  return n ? (double)best / n : 1.0;
}

static void firstMatch(const Frame* list, int count) {
  double first = -1;
  for (int i = 0; i < count; ++i) {
    if (matchesReference(&list[i])) {
      first = list[i].time;
      break;
    }
  }
  printf("first %.6f %d\n", first, count);
}

static int dump(const char* folder, const char* prefix, const Frame* list, int count) {
  int written = 0;
  for (int i = 0; i < count; ++i) {
    char name[300];
    snprintf(name, sizeof name, "%s/%s-%03d-%.6f.ppm", folder, prefix, i, list[i].time);
    FILE* out = fopen(name, "wb");
    if (!out) continue;
    fprintf(out, "P6\n%d %d\n255\n", list[i].w, list[i].h);
    fwrite(list[i].rgb, 3, (size_t)list[i].w * list[i].h, out);
    fclose(out);
    ++written;
  }
  return written;
}

static void clearFrames(void) {
  for (int i = 0; i < frameCount; ++i) free(frames[i].rgb);
  frameCount = 0;
}

/* Keeps the frame when it differs from the last kept one. */
static void record(void) {
  Frame f;
  if (!grab(&f)) return;
  if ((frameCount > 0 && sameFrame(&f, &frames[frameCount - 1])) || frameCount == kMaxFrames) {
    free(f.rgb);
    return;
  }
  frames[frameCount++] = f;
}

static void setupShm(void) {
  if (!XShmQueryExtension(dpy)) return;
  Visual* visual = DefaultVisual(dpy, DefaultScreen(dpy));
  shmImage = XShmCreateImage(dpy, visual, DefaultDepth(dpy, DefaultScreen(dpy)), ZPixmap, NULL, &shm,
                             screenW, screenH);
  if (!shmImage) return;
  shm.shmid = shmget(IPC_PRIVATE, (size_t)shmImage->bytes_per_line * shmImage->height, IPC_CREAT | 0600);
  if (shm.shmid < 0) {
    XDestroyImage(shmImage);
    shmImage = NULL;
    return;
  }
  shm.shmaddr = shmImage->data = shmat(shm.shmid, NULL, 0);
  shm.readOnly = False;
  xerror = 0;
  XShmAttach(dpy, &shm);
  XSync(dpy, False);
  shmctl(shm.shmid, IPC_RMID, NULL);
  if (xerror) {
    shmdt(shm.shmaddr);
    shmImage->data = NULL;
    XDestroyImage(shmImage);
    shmImage = NULL;
  }
}

static int damageEvent;
static Damage damage;

/* Handles X events until `until` (monotonic seconds); records a frame on
   damage while armed, and every 50 ms in case a damage went unnoticed. */
static void pump(double until) {
  double lastGrab = 0;
  for (;;) {
    int damaged = 0;
    while (XPending(dpy)) {
      XEvent event;
      XNextEvent(dpy, &event);
      if (event.type == damageEvent + XDamageNotify) damaged = 1;
    }
    if (damaged) {
      XDamageSubtract(dpy, damage, None, None);
    }
    double t = now();
    if (armedPid && (damaged || t - lastGrab > 0.05)) {
      record();
      lastGrab = now();
    }
    t = now();
    if (t >= until) return;
    struct pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {0, POLLIN, 0}};
    double wait = until - t;
    if (armedPid && wait > 0.05) wait = 0.05;
    int ready = poll(fds, 2, (int)(wait * 1000) + 1);
    if (ready > 0 && (fds[1].revents & (POLLIN | POLLHUP))) return;
  }
}

int main(void) {
  dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "frame_probe: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(onXError);
  root = DefaultRootWindow(dpy);
  screenW = DisplayWidth(dpy, DefaultScreen(dpy));
  screenH = DisplayHeight(dpy, DefaultScreen(dpy));
  netWmPid = XInternAtom(dpy, "_NET_WM_PID", False);
  int damageError;
  if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
    fprintf(stderr, "frame_probe: no DAMAGE extension\n");
    return 1;
  }
  damage = XDamageCreate(dpy, root, XDamageReportNonEmpty);
  setupShm();
  setvbuf(stdout, NULL, _IOLBF, 0);

  char line[256];
  char path[201];
  for (;;) {
    pump(now() + 3600);
    if (!fgets(line, sizeof line, stdin)) break;
    XDamageSubtract(dpy, damage, None, None);
    long number = 0;
    double seconds = 0;
    if (sscanf(line, "arm %ld", &number) == 1) {
      clearFrames();
      armedPid = (pid_t)number;
      target = None;
      record();
      printf("armed %d\n", frameCount);
    } else if (strncmp(line, "ref", 3) == 0) {
      free(reference.rgb);
      reference.rgb = NULL;
      if (grab(&reference)) {
        printf("ref %d %d %.4f\n", reference.w * kStep, reference.h * kStep, findBackground(&reference));
      } else {
        printf("ref none\n");
      }
    } else if (strncmp(line, "same", 4) == 0) {
      Frame now;
      const int grabbed = grab(&now);
      const int same = grabbed && matchesReference(&now);
      if (grabbed) free(now.rgb);
      printf("same %d\n", same);
    } else if (sscanf(line, "dump %200s", path) == 1) {
      printf("dump %d\n", dump(path, "stashed", stashed, stashedCount) + dump(path, "frame", frames, frameCount));
    } else if (strncmp(line, "first", 5) == 0) {
      firstMatch(frames, frameCount);
    } else if (strncmp(line, "stashed", 7) == 0) {
      firstMatch(stashed, stashedCount);
    } else if (strncmp(line, "stash", 5) == 0) {
      for (int i = 0; i < stashedCount; ++i) free(stashed[i].rgb);
      memcpy(stashed, frames, sizeof(Frame) * frameCount);
      stashedCount = frameCount;
      frameCount = 0;
      armedPid = 0;
      printf("stash %d\n", stashedCount);
    } else if (sscanf(line, "count %lf", &seconds) == 1) {
      clearFrames();
      const double start = now();
      pump(start + seconds);
      printf("count %d %.6f\n", frameCount, start);
    } else if (strncmp(line, "quit", 4) == 0) {
      break;
    } else {
      printf("error unknown command\n");
    }
  }
  clearFrames();
  XDamageDestroy(dpy, damage);
  XCloseDisplay(dpy);
  return 0;
}
