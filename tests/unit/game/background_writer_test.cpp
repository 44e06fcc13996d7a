// The settings writer when the disk refuses: the latest content is kept and
// tried again after pauses that grow to a minute, the log hears of it once
// each way, and flushes try at once. The pauses are recorded, never slept.
#include "game/background_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/write_retry.h"

namespace tembrix {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A disk that refuses the first `failures` writes; everything is recorded
// under its own lock, as the writer's thread calls in.
struct FakeDisk {
  int failures = 0;
  std::mutex mutex;
  std::vector<std::string> tried;
  std::vector<std::string> written;
  std::vector<milliseconds> pauses;
  std::vector<std::string> log;
  std::function<void()> onTry;  // runs at each try, before its outcome

  // `waitForInterruption`: a pause ends only when flush or the end cuts it
  // short; otherwise each pause is over at once.
  BackgroundWriter::Hooks hooks(bool waitForInterruption = false) {
    BackgroundWriter::Hooks hooks;
    hooks.write = [this](const std::filesystem::path&, const std::string& content, std::string& error) {
      if (onTry) onTry();
      std::lock_guard lock(mutex);
      tried.push_back(content);
      if (static_cast<int>(tried.size()) <= failures) {
        error = "No space left on device";
        return false;
      }
      written.push_back(content);
      return true;
    };
    hooks.pause = [this, waitForInterruption](std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                                              milliseconds pause, const std::function<bool()>& interrupted) {
      {
        std::lock_guard record(mutex);
        pauses.push_back(pause);
      }
      if (waitForInterruption) wake.wait(lock, interrupted);
    };
    hooks.log = [this](const std::string& line) {
      std::lock_guard lock(mutex);
      log.push_back(line);
    };
    return hooks;
  }
};

TEST(BackgroundWriter, KeepsTheLatestContentAndRetriesWithGrowingPauses) {
  FakeDisk disk;
  disk.failures = 9;
  BackgroundWriter* writer = nullptr;
  // Newer content arrives while the disk refuses: from then on it is the one tried.
  disk.onTry = [&] {
    if (disk.tried.size() == 2) writer->write("newer");
  };
  BackgroundWriter made("/settings/defaults.json", disk.hooks());
  writer = &made;
  made.write("first");
  while (!made.flush()) {
  }

  const std::vector<std::string> tried = {"first", "first", "first", "newer", "newer",
                                          "newer", "newer", "newer", "newer", "newer"};
  EXPECT_EQ(disk.tried, tried);
  EXPECT_EQ(disk.written, std::vector<std::string>{"newer"});
  // A pause after each failure: 1, 2, 4, … 60 s.
  const std::vector<milliseconds> schedule = {seconds(1),  seconds(2),  seconds(4),  seconds(8), seconds(16),
                                              seconds(32), seconds(60), seconds(60), seconds(60)};
  EXPECT_EQ(disk.pauses, schedule);
  ASSERT_EQ(disk.log.size(), 2u);
  EXPECT_NE(disk.log[0].find("cannot be written to /settings/defaults.json (No space left on device)"),
            std::string::npos)
      << disk.log[0];
  EXPECT_NE(disk.log[1].find("can be written to /settings/defaults.json again"), std::string::npos) << disk.log[1];
}

TEST(BackgroundWriter, RetriesOnItsOwnAfterEachPause) {
  FakeDisk disk;
  disk.failures = 8;
  std::mutex doneMutex;
  std::condition_variable doneCv;
  bool done = false;
  disk.onTry = [&] {
    if (disk.tried.size() == static_cast<std::size_t>(disk.failures)) {
      std::lock_guard lock(doneMutex);
      done = true;
      doneCv.notify_all();
    }
  };
  BackgroundWriter writer("/settings/defaults.json", disk.hooks());
  writer.write("value");
  {
    // No flush: the writer's own pauses (over at once here) bring the next tries.
    std::unique_lock lock(doneMutex);
    doneCv.wait(lock, [&] { return done; });
  }
  EXPECT_TRUE(writer.flush());
  EXPECT_EQ(disk.written, std::vector<std::string>{"value"});
  const std::vector<milliseconds> schedule = {seconds(1),  seconds(2),  seconds(4),  seconds(8),
                                              seconds(16), seconds(32), seconds(60), seconds(60)};
  EXPECT_EQ(disk.pauses, schedule);
}

TEST(BackgroundWriter, AFlushTriesAtOnceDuringAPause) {
  FakeDisk disk;
  disk.failures = 1;
  BackgroundWriter writer("/settings/defaults.json", disk.hooks(/*waitForInterruption=*/true));
  writer.write("value");
  EXPECT_FALSE(writer.flush());
  // The writer now pauses for as long as nothing cuts in; a flush does.
  EXPECT_TRUE(writer.flush());
  EXPECT_EQ(disk.written, std::vector<std::string>{"value"});
}

TEST(BackgroundWriter, AFailedFinalFlushIsLoggedAndTheEndDoesNotWait) {
  FakeDisk disk;
  disk.failures = 1000;
  {
    BackgroundWriter writer("/settings/defaults.json", disk.hooks(/*waitForInterruption=*/true));
    writer.write("value");
    EXPECT_FALSE(writer.finalFlush());
    EXPECT_EQ(writer.lastError(), "No space left on device");
  }  // ends at once, although the pause would last until interrupted
  ASSERT_EQ(disk.log.size(), 2u);
  EXPECT_NE(disk.log[1].find("could not be saved to /settings/defaults.json before Tembrix ended: No space left"),
            std::string::npos)
      << disk.log[1];
  EXPECT_TRUE(disk.written.empty());
}

TEST(BackgroundWriter, ASuccessfulFinalFlushSaysNothing) {
  FakeDisk disk;
  BackgroundWriter writer("/settings/defaults.json", disk.hooks());
  writer.write("value");
  EXPECT_TRUE(writer.finalFlush());
  EXPECT_TRUE(disk.log.empty());
}

struct Outcomes {
  const char* label;
  std::vector<bool> writes;
  std::vector<WriteRetry::Change> changes;
  std::vector<long> pauseSeconds;
};

void PrintTo(const Outcomes& c, std::ostream* out) { *out << c.label; }

class WriteRetrySchedule : public testing::TestWithParam<Outcomes> {};

TEST_P(WriteRetrySchedule, DoublesUpToAMinuteAndLogsEachChangeOnce) {
  using Change = WriteRetry::Change;
  WriteRetry retry;
  std::vector<Change> changes;
  std::vector<long> pauses;
  for (bool written : GetParam().writes) {
    const auto next = retry.afterWrite(written);
    changes.push_back(next.change);
    pauses.push_back(std::chrono::duration_cast<seconds>(next.pause).count());
  }
  EXPECT_EQ(changes, GetParam().changes);
  EXPECT_EQ(pauses, GetParam().pauseSeconds);
}

using C = WriteRetry::Change;
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteRetrySchedule,
    testing::Values(
        Outcomes{"all written", {true, true}, {C::None, C::None}, {0, 0}},
        Outcomes{"failing for long",
                 {false, false, false, false, false, false, false, false},
                 {C::StartedFailing, C::None, C::None, C::None, C::None, C::None, C::None, C::None},
                 {1, 2, 4, 8, 16, 32, 60, 60}},
        Outcomes{"works again, then fails anew from one second",
                 {false, false, true, true, false},
                 {C::StartedFailing, C::None, C::WorksAgain, C::None, C::StartedFailing},
                 {1, 2, 0, 0, 1}}));

}  // namespace
}  // namespace tembrix
