// LAN figures: framing throughput against a plain memchr scan of the same
// bytes, and, over a real avahi-daemon and loopback TCP, the round trip and
// the sustained frame rate between two LAN objects.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lan/avahi_gio_platform.h"
#include "lan/framing.h"
#include "lan/lan.h"

namespace {

using nlohmann::json;
using tembrix::LAN;

// 64 KiB reads of typical game frames: JSON objects of 100 B to 2 KiB.
const std::vector<std::string>& gameReads() {
  static const std::vector<std::string> reads = [] {
    std::mt19937 random(7);
    std::string stream;
    while (stream.size() < 64 * 65536) {
      const std::size_t target = 100 + random() % 1948;
      json frame = {{"t", "move"}, {"seq", random() % 100000}, {"x", random() % 640}, {"y", random() % 480},
                    {"board", json::array()}};
      while (frame.dump().size() + 8 < target) frame["board"].push_back(static_cast<int>(random() % 10));
      stream += frame.dump();
      stream += '\n';
    }
    std::vector<std::string> out;
    for (std::size_t at = 0; at + 65536 <= stream.size(); at += 65536) out.push_back(stream.substr(at, 65536));
    return out;
  }();
  return reads;
}

void BM_MemchrScan(benchmark::State& state) {
  const auto& reads = gameReads();
  std::size_t lines = 0, bytes = 0;
  for (auto _ : state) {
    for (const auto& read : reads) {
      const char* p = read.data();
      const char* end = p + read.size();
      while (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
        ++lines;
        p = static_cast<const char*>(lf) + 1;
      }
      bytes += read.size();
    }
  }
  benchmark::DoNotOptimize(lines);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemchrScan);

// Cutting the reads into frame bodies, as the read loop does before parsing.
void BM_FrameReader(benchmark::State& state) {
  const auto& reads = gameReads();
  std::size_t frames = 0, bytes = 0, length = 0;
  tembrix::lan::FrameReader reader;
  for (auto _ : state) {
    for (const auto& read : reads) {
      reader.append(read);
      while (auto body = reader.next()) {
        ++frames;
        length += body->size();
      }
      bytes += read.size();
    }
  }
  benchmark::DoNotOptimize(length);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameReader);

// Cutting and checking every frame, writing its value compactly for the
// page (the whole receive path short of the event).
void BM_FrameReaderAndCheck(benchmark::State& state) {
  const auto& reads = gameReads();
  std::size_t frames = 0, bytes = 0;
  tembrix::lan::FrameReader reader;
  tembrix::lan::BodyReader bodies;
  for (auto _ : state) {
    for (const auto& read : reads) {
      reader.append(read);
      while (auto body = reader.next()) {
        auto value = bodies.compact(*body);
        frames += value ? 1 : 0;
      }
      bytes += read.size();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameReaderAndCheck);

bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE) || g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

// Two LAN objects linked over the real platform (host "Bench A", guest
// "Bench B"), or nothing without the test services.
struct Link {
  std::unique_ptr<LAN> host, guest;
  std::function<void(const json&)> onHostMsg, onGuestMsg;

  bool make() {
    if (!std::getenv("TEMBRIX_LAN_SERVICES")) return false;
    using tembrix::lan::AvahiGioPlatform;
    host = std::make_unique<LAN>(std::make_shared<AvahiGioPlatform>(AvahiGioPlatform::Options{"Bench A", 1}));
    guest = std::make_unique<LAN>(std::make_shared<AvahiGioPlatform>(AvahiGioPlatform::Options{"Bench B", 2}));
    bool hosting = false, seen = false, hostLinked = false, guestLinked = false;
    host->emit = [&, this](const tembrix::lan::Event& event) {
      const json e = json::parse(event.text);
      if (e["ev"] == "hosting") hosting = true;
      if (e["ev"] == "connected") hostLinked = true;
      if (e["ev"] == "msg" && onHostMsg) onHostMsg(e["data"]);
    };
    guest->emit = [&, this](const tembrix::lan::Event& event) {
      const json e = json::parse(event.text);
      if (e["ev"] == "peers")
        for (const auto& n : e["list"]) seen = seen || n == "Bench A #1";
      if (e["ev"] == "connected") guestLinked = true;
      if (e["ev"] == "msg" && onGuestMsg) onGuestMsg(e["data"]);
    };
    host->host();
    guest->browse();
    if (!runUntil([&] { return hosting && seen; })) return false;
    guest->join("Bench A #1");
    if (!runUntil([&] { return hostLinked && guestLinked; })) return false;
    // From here on the flags above go out of scope: keep only the messages.
    host->emit = [this](const tembrix::lan::Event& e) {
      if (e.ev == "msg" && onHostMsg) onHostMsg(json::parse(e.text)["data"]);
    };
    guest->emit = [this](const tembrix::lan::Event& e) {
      if (e.ev == "msg" && onGuestMsg) onGuestMsg(json::parse(e.text)["data"]);
    };
    return true;
  }
};

// One value from A to B and B's answer back to A.
void BM_LinkRoundTrip(benchmark::State& state) {
  Link link;
  if (!link.make()) {
    state.SkipWithError("needs scripts/lan-test-services.sh");
    return;
  }
  int answered = 0;
  link.onGuestMsg = [&](const json& value) { link.guest->send(value); };
  link.onHostMsg = [&](const json&) { ++answered; };
  std::vector<double> micros;
  const json move = {{"t", "move"}, {"x", 12}, {"y", 34}, {"board", json::array({1, 2, 3, 4, 5, 6, 7, 8, 9})}};
  for (auto _ : state) {
    const int before = answered;
    const auto start = std::chrono::steady_clock::now();
    link.host->send(move);
    if (!runUntil([&] { return answered > before; })) {
      state.SkipWithError("lost a round trip");
      return;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}
BENCHMARK(BM_LinkRoundTrip)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Frames of a few hundred bytes sent back to back from A; B checks that every
// sequence number arrives, in order.
void BM_LinkSustainedFrames(benchmark::State& state) {
  Link link;
  if (!link.make()) {
    state.SkipWithError("needs scripts/lan-test-services.sh");
    return;
  }
  const int count = static_cast<int>(state.range(0));
  long expected = 0;
  bool inOrder = true;
  link.onGuestMsg = [&](const json& value) {
    inOrder = inOrder && value["seq"].get<long>() == expected;
    ++expected;
  };
  json frame = {{"t", "state"}, {"seq", 0}, {"cells", json::array()}};
  for (int i = 0; i < 40; ++i) frame["cells"].push_back(i);
  long total = 0;
  for (auto _ : state) {
    const long base = expected;
    for (int i = 0; i < count; ++i) {
      frame["seq"] = base + i;
      link.host->send(frame);
    }
    if (!runUntil([&] { return expected == base + count; }, std::chrono::seconds(60))) {
      state.SkipWithError("frames lost");
      return;
    }
    total += count;
  }
  if (!inOrder) state.SkipWithError("frames out of order");
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LinkSustainedFrames)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
