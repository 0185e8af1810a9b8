// Transfer threads walk the plug-in list on their own threads while the main
// thread carries on; under ThreadSanitizer this shows the list and the
// plug-ins' reference counts are race-free.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

#include "engine/TPluginManager.h"
#include "tests/plugins/TestPluginLibrary.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;

TEST(PluginList, ThreadsKeepTheirListWhileTheManagerGoes) {
  test::TempDir folder;
  test::TempDir data;
  test::PlaceTestPlugin("good", folder.file("plug_good.so"));
  test::PlaceTestPlugin("extra", folder.file("plug_extra.so"));
  std::optional<TPluginManager> manager(std::in_place, data.path());
  manager->SetFolder(folder.path());
  manager->SetHostVersion("1.0.0.0");
  manager->LoadPlugins();
  ASSERT_EQ(manager->Count(), 2);

  constexpr int kThreads = 4;
  std::latch holding(kThreads);
  std::latch managerGone(1);
  std::atomic<int> skipped{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      auto plugins = manager->Plugins();
      holding.count_down();
      managerGone.wait();
      for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < plugins->Count(); ++i) {
          auto transfer = plugins->GetPlugin(i).query<ITransferPlugin_V1>();
          ASSERT_TRUE(transfer);
          std::uint8_t block[16] = {};
          std::uint8_t* buffer = block;
          std::uint8_t skip = 0;
          transfer->OnUploadData(&buffer, sizeof block, &skip);
          if (skip) ++skipped;
        }
      }
    });
  }
  holding.wait();
  manager.reset();
  // The threads' lists keep both plug-ins alive.
  EXPECT_EQ(test::TestPluginLiveObjects(folder.file("plug_good.so")), 1);
  managerGone.count_down();
  for (auto& t : threads) t.join();
  EXPECT_EQ(skipped.load(), kThreads * 200 * 2);
  // The last list to go released them.
  EXPECT_EQ(test::TestPluginLiveObjects(folder.file("plug_good.so")), 0);
  EXPECT_EQ(test::TestPluginLiveObjects(folder.file("plug_extra.so")), 0);
}
