#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/UploadQueue.h"

namespace mirvanel {
namespace {

TEST(UploadQueueTest, TakesNewPathsAndComparesThemExactly) {
  UploadQueue queue;
  EXPECT_EQ(queue.AddFiles({"/d/a.txt", "/d/A.txt", "/d/a.txt", ""}), 2);
  EXPECT_EQ(queue.AddFiles({"/d/a.txt", "/d/b.txt"}), 1);
  const auto items = queue.Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].path, "/d/A.txt");
  EXPECT_EQ(items[2].done, 0);
}

TEST(UploadQueueTest, RefusesPathsOnceTheLastItemWasTaken) {
  UploadQueue queue;
  queue.AddFiles({"/a"});
  Tuploadrec item;
  ASSERT_TRUE(queue.Next(0, item));
  queue.MarkDone(0);
  EXPECT_EQ(queue.AddFiles({"/b"}), 1);  // still running: taken and uploaded
  ASSERT_TRUE(queue.Next(1, item));
  EXPECT_EQ(item.path, "/b");
  EXPECT_FALSE(queue.Next(2, item));
  EXPECT_FALSE(queue.Accepting());
  EXPECT_EQ(queue.AddFiles({"/c"}), 0);
  EXPECT_EQ(queue.Size(), 2u);
  EXPECT_EQ(queue.Items()[0].done, 1);
}

// Every path a writer was told was taken is handed out by Next: none is lost
// between the reader's last look and its closing of the queue.
TEST(UploadQueueTest, NoTakenPathIsLostWhileTheJobRuns) {
  for (int round = 0; round < 20; ++round) {
    UploadQueue queue;
    queue.AddFiles({"/first"});
    std::atomic<int> taken{1};
    std::thread writer([&] {
      for (int i = 0; i < 200; ++i) taken += queue.AddFiles({"/f" + std::to_string(i)});
    });
    std::size_t index = 0;
    Tuploadrec item;
    while (queue.Next(index, item)) ++index;
    writer.join();
    EXPECT_EQ(static_cast<int>(index), taken.load());
  }
}

}  // namespace
}  // namespace mirvanel
