/*
 * Checks that a new Ttransrec starts with zero counters and empty texts, and that Snapshot hands
 * back a whole, self-consistent copy of the data while another thread changes it through Update.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine/Ttransrec.h"

namespace mirvanel {
namespace {

TEST(Ttransrec, StartsZeroed) {
  Ttransrec rec;
  const TtransrecData d = rec.Snapshot();
  EXPECT_EQ(d.total, 0);
  EXPECT_EQ(d.current, 0);
  EXPECT_EQ(d.bytesDone, 0);
  EXPECT_EQ(d.speed, 0);
  EXPECT_FALSE(d.error);
  EXPECT_TRUE(d.itemText.empty());
  EXPECT_TRUE(d.errorText.empty());
  EXPECT_TRUE(d.postId.empty());
}

// A view reading while the job moves from file to file never sees the name
// of one file with the counters of another.
TEST(Ttransrec, ReadersGetConsistentSnapshots) {
  Ttransrec rec;
  std::atomic<bool> stop{false};
  // The writer makes 20000 updates. Each one sets every field from the same n, so any snapshot
  // taken halfway through an update would pair fields from two different values of n.
  std::thread writer([&] {
    for (int n = 1; n <= 20000; ++n) {
      rec.Update([n](TtransrecData& d) {
        d.current = n;
        d.itemText = "file-" + std::to_string(n);
        d.fileSize = n * 10;
        d.bytesDone = n * 5;
        d.error = n % 2 == 0;
        d.errorText = d.error ? "failed " + std::to_string(n) : "";
      });
    }
    stop = true;
  });
  int mismatches = 0;
  auto reader = [&] {
    while (!stop) {
      const TtransrecData d = rec.Snapshot();
      // A reader can run before the first update lands, and the zeroed record would fail every
      // derived check.
      if (d.current == 0) continue;
      // Every field can be worked out from current. For n = 7 the record must read "file-7",
      // fileSize 70, bytesDone 35, error false and an empty errorText.
      if (d.itemText != "file-" + std::to_string(d.current) || d.fileSize != d.current * 10 ||
          d.bytesDone != d.current * 5 || d.error != (d.current % 2 == 0) ||
          d.errorText != (d.error ? "failed " + std::to_string(d.current) : ""))
        ++mismatches;
    }
  };
  std::thread r1(reader), r2(reader);
  writer.join();
  r1.join();
  r2.join();
  EXPECT_EQ(mismatches, 0);
  // Once the writer has joined, its last update must be what a snapshot shows.
  EXPECT_EQ(rec.Snapshot().current, 20000);
}

}  // namespace
}  // namespace mirvanel
