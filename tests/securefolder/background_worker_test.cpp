// The background worker: one job at a time through the job code, cleared
// when done whatever the job was.
#include "securefolder/background_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kst::securefolder {
namespace {

TEST(BackgroundWorkerTest, RunsOneJobAtATimeOffTheCallersThread) {
  BackgroundWorker worker;
  std::atomic<bool> release{false};
  std::thread::id ran_on;
  std::string seen;
  // The job spins until release is set. That keeps the worker busy, so a second post can be
  // refused while the first is still pending.
  worker.SetJob(kJobEncryptionPass, [&](JobParameters& block) {
    ran_on = std::this_thread::get_id();
    seen = block.pass_folder;
    while (!release) std::this_thread::yield();
  });
  EXPECT_FALSE(worker.Post(kJobEncryptionPass));  // not started: nobody would run it
  worker.Start(7);
  // Start stores its argument as the window field of the shared parameter block.
  EXPECT_EQ(worker.block().window, 7u);
  // The filler runs on this thread before the job starts, which is how the job reads pass_folder.
  ASSERT_TRUE(worker.Post(kJobEncryptionPass,
                          [](JobParameters& block) { block.pass_folder = "C:\\Kestrel\\X"; }));
  EXPECT_TRUE(worker.pending());
  EXPECT_FALSE(worker.Post(kJobEncryptionPass));
  release = true;
  ASSERT_TRUE(worker.WaitIdle(10'000));
  EXPECT_EQ(seen, "C:\\Kestrel\\X");
  EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(BackgroundWorkerTest, AnUnknownCodeIsClearedWithoutEffect) {
  BackgroundWorker worker;
  int runs = 0;
  worker.SetJob(kJobEncryptionPass, [&](JobParameters&) { ++runs; });
  worker.Start(1);
  worker.SetCode(kJobPackage);  // no packaging job in this worker
  ASSERT_TRUE(worker.WaitIdle(10'000));
  // Code 99 is unknown as well. The worker clears it and still accepts a real job afterwards.
  worker.SetCode(99);
  ASSERT_TRUE(worker.WaitIdle(10'000));
  EXPECT_EQ(runs, 0);
  ASSERT_TRUE(worker.Post(kJobEncryptionPass));
  ASSERT_TRUE(worker.WaitIdle(10'000));
  EXPECT_EQ(runs, 1);
}

TEST(BackgroundWorkerTest, StoppingEndsAJobThatWatchesTheStopFlag) {
  BackgroundWorker worker;
  std::atomic<bool> started{false};
  worker.SetJob(kJobEncryptionPass, [&](JobParameters& block) {
    // The job only returns once block.stop is nonzero. For Stop to leave the worker not running,
    // it has to set that flag and wait for the job to end.
    started = true;
    while (block.stop.load() == 0) std::this_thread::yield();
  });
  worker.Start(1);
  ASSERT_TRUE(worker.Post(kJobEncryptionPass));
  while (!started) std::this_thread::yield();
  worker.Stop();
  EXPECT_FALSE(worker.pending());
  EXPECT_FALSE(worker.running());
}

}  // namespace
}  // namespace kst::securefolder
