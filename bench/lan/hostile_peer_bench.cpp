// A hostile LAN peer against the game view. The page hosts; a peer thread
// connects over loopback and sends the costliest frames it can, back to back,
// one phase after another. Two probes on the main loop (5 ms timers at the
// priority of input events and at the priority of redrawing) record the
// longest gap between their turns, in time and in the main thread's CPU time
// (which leaves out the waits of a busy machine); each phase also reports the peak resident
// memory (VmHWM, reset at the start of the phase) of this UI process and of
// the web process. The first phase sends nothing: its figures are the
// baseline of the run. Figures only.
//
//   scripts/lan-test-services.sh scripts/test-session.sh build/bench/lan/hostile_peer_bench [SECONDS [ONLY]]
//
// SECONDS (default 10) is how long each back-to-back phase sends. With ONLY,
// the baseline and the phases whose name holds ONLY run (for profiling one).
#include <arpa/inet.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/glib_ptr.h"
#include "game/appearance.h"
#include "game/defaults_store.h"
#include "game/game_view.h"
#include "game/settings_page_host.h"
#include "tests/support/main_loop.h"
#include "tests/support/page_probe.h"
#include "tests/support/temp_dir.h"

using namespace tembrix;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// A timer that records the longest gap between two of its turns, in time
// and in CPU time of this thread (the work the main loop did meanwhile,
// whatever else the machine was doing).
class Probe {
 public:
  explicit Probe(int priority) : source_(g_timeout_source_new(5)) {
    g_source_set_priority(source_, priority);
    g_source_set_callback(source_, &Probe::tick, this, nullptr);
    g_source_attach(source_, nullptr);
  }
  ~Probe() {
    g_source_destroy(source_);
    g_source_unref(source_);
  }
  void reset() {
    last_ = g_get_monotonic_time();
    lastCpu_ = cpuMicros();
    longest_ = longestCpu_ = 0;
  }
  double longestMs() const { return std::max(longest_, g_get_monotonic_time() - last_) / 1000.0; }
  double longestCpuMs() const { return std::max(longestCpu_, cpuMicros() - lastCpu_) / 1000.0; }

 private:
  static gint64 cpuMicros() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return gint64{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
  }
  static gboolean tick(gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    const gint64 now = g_get_monotonic_time(), cpu = cpuMicros();
    probe->longest_ = std::max(probe->longest_, now - probe->last_);
    probe->longestCpu_ = std::max(probe->longestCpu_, cpu - probe->lastCpu_);
    probe->last_ = now;
    probe->lastCpu_ = cpu;
    return G_SOURCE_CONTINUE;
  }
  GSource* source_;
  gint64 last_ = 0, lastCpu_ = 0;
  gint64 longest_ = 0, longestCpu_ = 0;
};

std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The web process: a descendant of this process named WebKitWebProcess.
pid_t webProcess() {
  std::map<pid_t, pid_t> parents;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = readFile(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    pid_t parent;
    rest >> state >> parent;
    parents[std::stoi(name)] = parent;
  }
  for (const auto& [pid, parent] : parents) {
    if (readFile("/proc/" + std::to_string(pid) + "/comm").rfind("WebKitWebProces", 0) != 0) continue;
    for (pid_t up = parent; up > 1 && parents.count(up); up = parents[up]) {
      if (up == getpid()) return pid;
    }
  }
  return 0;
}

void resetPeak(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

double peakMiB(pid_t pid) {
  std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// The port that the page's host advertises, resolved with avahi-browse.
int advertisedPort() {
  gchar* out = nullptr;
  const char* argv[] = {"avahi-browse", "--terminate", "--resolve", "--parsable", "--no-db-lookup",
                        "_tembrix._tcp", nullptr};
  g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
               static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
               nullptr, nullptr, &out, nullptr, nullptr, nullptr);
  GCharPtr owner(out);
  std::istringstream lines(out ? out : "");
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("=;", 0) != 0) continue;
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, ';');) fields.push_back(field);
    if (fields.size() > 8) return std::stoi(fields[8]);
  }
  return 0;
}

// A frame whose body is exactly `size` bytes: `open`, `item` repeated with
// commas, `close`, then blanks; then the line feed.
std::string frame(const std::string& open, const std::string& item, const std::string& separator,
                  const std::string& close, std::size_t size) {
  std::string body = open + item;
  while (body.size() + separator.size() + item.size() + close.size() <= size) body += separator + item;
  body += close;
  body.resize(size, ' ');
  return body + '\n';
}

struct Phase {
  std::string name;
  std::string bytes;   // written again and again while the phase lasts, or once
  bool once = false;
  bool idle = false;
};

struct Outcome {
  long frames = 0;
  bool cut = false;  // the app ended the link while the peer was still writing
};

bool writeAll(int fd, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// The peer: connects, writes the phase's bytes, ends its side and waits for
// the app to close the link (it has then read everything).
Outcome runPeer(int port, const Phase& phase, double seconds) {
  Outcome outcome;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    outcome.cut = true;
    return outcome;
  }
  const long framesPerWrite = std::count(phase.bytes.begin(), phase.bytes.end(), '\n');
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  do {
    if (!writeAll(fd, phase.bytes)) {
      outcome.cut = true;
      break;
    }
    outcome.frames += framesPerWrite;
  } while (!phase.once && Clock::now() < deadline);
  shutdown(fd, SHUT_WR);
  timeval wait{180, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char sink[4096];
  while (recv(fd, sink, sizeof sink, 0) > 0) {
  }
  close(fd);
  return outcome;
}

long pageCount(WebKitWebView* view) {
  const json value = test::evaluateInPage(view, "window.__bench.msgs");
  return value.is_number() ? value.get<long>() : -1;
}

}  // namespace

int main(int argc, char** argv) {
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) return 1;
  if (!std::getenv("TEMBRIX_LAN_SERVICES")) {
    std::fprintf(stderr, "run inside scripts/lan-test-services.sh\n");
    return 77;
  }
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const std::string only = argc > 2 ? argv[2] : "";
  g_setenv("TEMBRIX_RESOURCE_DIR", TEMBRIX_SOURCE_DIR "/bench/lan/hostile_page", TRUE);
  test::TempDir dir;
  DefaultsStore defaults(dir.path() / "defaults.json");
  AppearanceSetter appearance;
  SettingsPageHost pageHost(defaults, appearance);
  auto game = std::make_shared<GameView>(pageHost);
  game->loadViewIfNeeded();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), game->widget());
  gtk_widget_show_all(window);
  WebKitWebView* view = game->webView();
  if (!test::runUntil([&] { return game->pageLoaded(); }) || !test::waitForPage(view, "window.__bench.hosting")) {
    std::fprintf(stderr, "the page did not start hosting\n");
    return 1;
  }
  int port = 0;
  test::runUntil([&] {
    port = advertisedPort();
    return port != 0;
  });
  const pid_t web = webProcess();
  if (!port || !web) {
    std::fprintf(stderr, "no advertised port (%d) or no web process (%d)\n", port, static_cast<int>(web));
    return 1;
  }

  const std::size_t MiB = 1024 * 1024;
  std::string flood;
  while (flood.size() + 4 <= 65536) flood += "[0]\n";
  const std::vector<Phase> phases = {
      {"baseline: nothing sent", "", false, true},
      {"1 MiB frames [0,0,...] back to back", frame("[", "0", ",", "]", MiB - 1)},
      {"1 MiB frames [[],[],...] back to back", frame("[", "[]", ",", "]", MiB - 1)},
      {"1 MiB frames [\"\\u0001...\"] back to back", frame("[\"", "\\u0001", "", "\"]", MiB - 1)},
      {"1 MiB frames {\"\":0,...} back to back", frame("{", "\"\":0", ",", "}", MiB - 1)},
      {"flood of [0] frames", flood},
      {"one 2 MiB frame [0,0,...]", frame("[", "0", ",", "]", 2 * MiB), true},
      {"one 16 MiB frame [0,0,...]", frame("[", "0", ",", "]", 16 * MiB - 1), true},
  };

  Probe input(G_PRIORITY_DEFAULT), redraw(GDK_PRIORITY_REDRAW);
  test::runFor(std::chrono::milliseconds(500));
  std::printf("%-42s %8s %8s %7s %17s %17s %7s %7s\n", "phase", "sent", "in page", "seconds",
              "input gap ms/cpu", "redraw gap ms/cpu", "UI MiB", "web MiB");
  for (const Phase& phase : phases) {
    if (!phase.idle && phase.name.find(only) == std::string::npos) continue;
    test::evaluateInPage(view, "window.__bench.errors = []");
    const long before = pageCount(view);
    resetPeak(getpid());
    resetPeak(web);
    input.reset();
    redraw.reset();
    const auto start = Clock::now();
    Outcome outcome;
    if (phase.idle) {
      test::runFor(std::chrono::seconds(3));
    } else {
      std::atomic<bool> done = false;
      std::thread peer([&] {
        outcome = runPeer(port, phase, seconds);
        done = true;
      });
      while (!done) g_main_context_iteration(nullptr, TRUE);
      peer.join();
      // The page may still be taking in what the app handed it: wait until
      // it has all, or its count has stood still for a second.
      long last = -1;
      int still = 0;
      const auto limit = Clock::now() + std::chrono::minutes(5);
      while (Clock::now() < limit) {
        const long now = pageCount(view);
        if (now >= 0 && now - before >= outcome.frames) break;
        still = now >= 0 && now == last ? still + 1 : 0;
        if (still >= 5) break;
        last = now;
        test::runFor(std::chrono::milliseconds(200));
      }
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double inputGap = input.longestMs(), redrawGap = redraw.longestMs();
    const double inputCpu = input.longestCpuMs(), redrawCpu = redraw.longestCpuMs();
    const long received = pageCount(view) - before;
    const json errors = test::evaluateInPage(view, "window.__bench.errors");
    std::printf("%-42s %8ld %8ld %7.1f %9.1f /%6.1f %9.1f /%6.1f %7.0f %7.0f%s%s\n", phase.name.c_str(),
                outcome.frames, received, elapsed, inputGap, inputCpu, redrawGap, redrawCpu, peakMiB(getpid()),
                peakMiB(web),
                outcome.cut ? "  (link cut while sending)" : "",
                errors.empty() ? "" : ("  errors: " + errors.dump()).c_str());
    std::fflush(stdout);
    test::runFor(std::chrono::milliseconds(500));
  }
  gtk_widget_destroy(window);
  return 0;
}
