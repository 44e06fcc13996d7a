// How long the main loop stalls while the page stores its record on every
// move: a 1 ms heartbeat on the GLib main loop measures the gaps, while a
// "page" stores a record every 16 ms. Three ways in the same run:
//   synchronous  each store returns once the record is on disk (what the
//                settings store did before its background writer);
//   background   each store is queued for the writer thread;
//   no store     the same moves without storing: the machine's own noise.
// Run it through bench/game/store_stall_bench.sh, which also slows fsync down.
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/defaults_store.h"
#include "tests/support/temp_dir.h"

using namespace tembrix;
using Clock = std::chrono::steady_clock;

namespace {

enum class Way { Synchronous, Background, NoStore };
const char* nameOf(Way way) {
  switch (way) {
    case Way::Synchronous: return "synchronous";
    case Way::Background: return "background";
    case Way::NoStore: return "no store";
  }
  return "";
}

struct Run {
  Way way;
  DefaultsStore* store;
  Clock::time_point lastBeat;
  std::vector<double> gapsMs;
  double longestStoreMs = 0;
  int stores = 0;
};

gboolean heartbeat(gpointer data) {
  auto* run = static_cast<Run*>(data);
  const auto now = Clock::now();
  run->gapsMs.push_back(std::chrono::duration<double, std::milli>(now - run->lastBeat).count());
  run->lastBeat = now;
  return G_SOURCE_CONTINUE;
}

gboolean pageMove(gpointer data) {
  auto* run = static_cast<Run*>(data);
  // A record the size of a real one, different on every move.
  const std::string record = R"({"2048":)" + std::to_string(1000 + run->stores) +
                             R"(,"snake":41,"mines":{"easy":33},"prefs":{"theme":"dark","lang":"en"}})";
  const auto start = Clock::now();
  if (run->way != Way::NoStore) run->store->setString("tembrix-best", record);
  if (run->way == Way::Synchronous) run->store->flush();
  run->longestStoreMs = std::max(run->longestStoreMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  ++run->stores;
  return G_SOURCE_CONTINUE;
}

void measure(Way way, std::chrono::milliseconds length) {
  test::TempDir dir;
  DefaultsStore store(dir.path() / "tembrix" / "defaults.json");
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  Run run{way, &store, Clock::now(), {}, 0, 0};
  const guint beat = g_timeout_add(1, heartbeat, &run);
  const guint page = g_timeout_add(16, pageMove, &run);
  g_timeout_add(static_cast<guint>(length.count()), +[](gpointer l) {
    g_main_loop_quit(static_cast<GMainLoop*>(l));
    return G_SOURCE_REMOVE;
  }, loop);
  run.lastBeat = Clock::now();
  g_main_loop_run(loop);
  g_source_remove(beat);
  g_source_remove(page);
  g_main_loop_unref(loop);
  store.flush();

  std::vector<double> gaps = run.gapsMs;
  std::sort(gaps.begin(), gaps.end());
  const double longest = gaps.empty() ? 0 : gaps.back();
  const double p99 = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
  const bool stored = DefaultsStore(dir.path() / "tembrix" / "defaults.json").stringForKey("tembrix-best").has_value();
  std::printf("%-12s moves=%4d  longest store call %7.2f ms  main-loop longest stall %7.1f ms  p99 %6.1f ms  "
              "record on disk: %s\n",
              nameOf(way), run.stores, run.longestStoreMs, longest, p99, stored ? "yes" : "no");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const auto length = std::chrono::milliseconds(argc > 1 ? std::atoi(argv[1]) : 3000);
  for (Way way : {Way::Synchronous, Way::Background, Way::NoStore}) measure(way, length);
  return 0;
}
