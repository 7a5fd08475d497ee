// Several processes and threads reading and writing the same hives at once:
// nothing is lost and no value is ever seen half written.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "platform/win_error.h"
#include "tests/support/child_processes.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

using testing::RunChildren;

// Unique per writer and index, for example writer 2, index 7 gives "w2_7".
std::string ValueName(int writer, int n) {
  return "w" + std::to_string(writer) + "_" + std::to_string(n);
}

TEST(RegistryProcessesTest, ConcurrentWritersLoseNothing) {
  testing::TempPrefix prefix;
  constexpr int kWriters = 4;
  constexpr int kValues = 60;
  RegKey shared;
  // Opened in the parent before the children run; later reads through it must see every child's
  // writes.
  ASSERT_EQ(
      RegCreateKey(RootKey(RegRoot::kCurrentUser), "Software\\Shared", kKeyAllAccess, &shared), 0u);
  // The parent holds open connections when it forks; children must not reuse them.
  std::vector<std::function<bool()>> bodies;
  for (int w = 0; w < kWriters; ++w) {
    // w is captured by value, so each child body keeps its own writer number.
    bodies.push_back([w] {
      const RegKey root = RootKey(RegRoot::kCurrentUser);
      for (int n = 0; n < kValues; ++n) {
        RegKey key;
        // Every writer also creates keys on the same path and its own ones.
        if (RegCreateKey(root, "Software\\Shared", kKeyAllAccess, &key) != 0) return false;
        // Stores w * 1000 + n, for example 3059 for writer 3, index 59; with n below 1000 each
        // value is distinct and can be checked exactly.
        if (RegSetDword(key, ValueName(w, n), static_cast<uint32_t>(w * 1000 + n)) != 0)
          return false;
        RegKey own;
        // Each writer's keys go under its own "sub<w>", so Shared ends with exactly kWriters
        // subkeys however the children interleave.
        if (RegCreateKey(key, "sub" + std::to_string(w) + "\\" + std::to_string(n), kKeyAllAccess,
                         &own) != 0)
          return false;
      }
      return true;
    });
  }
  // One exit code comes back per body; every body must report success.
  std::vector<int> codes = RunChildren(bodies);
  EXPECT_EQ(codes, std::vector<int>(kWriters, 0));

  for (int w = 0; w < kWriters; ++w) {
    for (int n = 0; n < kValues; ++n) {
      RegValue value;
      uint32_t dword = 0;
      ASSERT_EQ(RegQueryValue(shared, ValueName(w, n), &value), 0u) << ValueName(w, n);
      ASSERT_TRUE(RegValueAsDword(value, &dword));
      EXPECT_EQ(dword, static_cast<uint32_t>(w * 1000 + n));
    }
  }
  RegValue value;
  // 4 * 60 = 240 values: index 239 must exist and index 240 must not, which also catches
  // duplicates or extras.
  EXPECT_EQ(RegEnumValue(shared, kWriters * kValues - 1, &value), 0u);
  EXPECT_EQ(RegEnumValue(shared, kWriters * kValues, &value), kErrorNoMoreItems);
  std::string name;
  // The subkeys sub0 to sub3: index 3 exists, index 4 does not.
  EXPECT_EQ(RegEnumKey(shared, kWriters - 1, &name), 0u);
  EXPECT_EQ(RegEnumKey(shared, kWriters, &name), kErrorNoMoreItems);
}

TEST(RegistryProcessesTest, ReadersNeverSeeATornValue) {
  testing::TempPrefix prefix;
  constexpr size_t kSize = 256 * 1024;
  constexpr int kRounds = 40;
  RegKey key;
  ASSERT_EQ(RegCreateKey(RootKey(RegRoot::kLocalMachine), "Software\\Torn", kKeyAllAccess, &key),
            0u);
  std::vector<uint8_t> first(kSize, 1);
  // Round 1 is kSize bytes, all 1.
  ASSERT_EQ(RegSetValue(key, "big", kRegBinary, first.data(), first.size()), 0u);
  // Closes the parent's hives before forking, so the children open their own.
  CloseRegistryHives();

  auto writer = [key] {
    for (int round = 2; round <= kRounds; ++round) {
      // Round r writes kSize + r bytes all equal to r, for example round 5 gives 262149 bytes of
      // 5; each read can then be checked against its own first byte.
      std::vector<uint8_t> data(kSize + round, static_cast<uint8_t>(round));
      if (RegSetValue(key, "big", kRegBinary, data.data(), data.size()) != 0) return false;
    }
    return true;
  };
  auto reader = [key] {
    int last = 0;
    for (int i = 0; i < 4 * kRounds; ++i) {
      RegValue value;
      if (RegQueryValue(key, "big", &value) != 0 || value.data.empty()) return false;
      const uint8_t round = value.data[0];
      // The expected length comes from the first byte: round 1 has no extra bytes, any other round
      // adds its own number.
      if (value.data.size() != kSize + (round == 1 ? 0 : round)) return false;
      for (uint8_t b : value.data) {
        if (b != round) return false;
      }
      // Rounds are written in increasing order, so a later read may never show an earlier round.
      if (round < last) return false;  // never goes back in time
      last = round;
    }
    return true;
  };
  // One writer and three readers run at once; the key is captured by value in each.
  std::vector<int> codes = RunChildren({writer, reader, reader, reader});
  EXPECT_EQ(codes, (std::vector<int>{0, 0, 0, 0}));
  RegValue value;
  ASSERT_EQ(RegQueryValue(key, "big", &value), 0u);
  // The last round, 40, leaves kSize + 40 bytes.
  EXPECT_EQ(value.data.size(), kSize + kRounds);
}

TEST(RegistryProcessesTest, ThreadsShareTheConnections) {
  testing::TempPrefix prefix;
  constexpr int kThreads = 4;
  constexpr int kValues = 50;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int n = 0; n < kValues; ++n) {
        // Both hives and the merged view, so every connection is shared.
        const RegRoot root = n % 3 == 0   ? RegRoot::kLocalMachine
                             : n % 3 == 1 ? RegRoot::kCurrentUser
                                          : RegRoot::kClassesRoot;
        RegKey key;
        RegValue value;
        // Any nonzero code counts as a failure and stops the chain; the first data byte equals n
        // because n stays below 50 and a dword is stored low byte first.
        if (RegCreateKey(RootKey(root), "Threads\\t" + std::to_string(t), kKeyAllAccess, &key) ||
            RegSetDword(key, ValueName(t, n), static_cast<uint32_t>(n)) ||
            RegQueryValue(key, ValueName(t, n), &value) || value.data[0] != n) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  RegKey key;
  // Keys created through HKCR go to the machine's classes, hence this path under HKLM.
  ASSERT_EQ(
      RegOpenKey(RootKey(RegRoot::kLocalMachine), "Software\\Classes\\Threads\\t3", kKeyRead, &key),
      0u);
  RegValue value;
  // 47 % 3 == 2, so value "w3_47" was written through HKCR.
  EXPECT_EQ(RegQueryValue(key, ValueName(3, 47), &value), 0u);
}

TEST(RegistryProcessesTest, ParallelToolRunsLoseNothing) {
  testing::TempPrefix prefix;
  const std::string tool = testing::ToolPath("kst-reg");
  constexpr int kRunners = 4;
  constexpr int kEach = 8;
  std::vector<std::function<bool()>> bodies;
  for (int r = 0; r < kRunners; ++r) {
    // Captures tool and prefix by reference; each child runs eight tool processes one after
    // another.
    bodies.push_back([&, r] {
      for (int n = 0; n < kEach; ++n) {
        // Each run adds one REG_SZ value under a key shared by all runners, with a "|" and
        // backslashes in the data, from prefix.dir().
        testing::ToolResult result = testing::RunTool(
            {tool, "add", "HKCU\\Software\\Quillon\\kstguard", "/v", ValueName(r, n), "/t",
             "REG_SZ", "/d", "C:\\x|C:\\" + ValueName(r, n), "/f"},
            prefix.dir());
        if (result.exit_code != 0) return false;
      }
      return true;
    });
  }
  EXPECT_EQ(RunChildren(bodies), std::vector<int>(kRunners, 0));

  RegKey key;
  ASSERT_EQ(
      RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software\\Quillon\\kstguard", kKeyRead, &key),
      0u);
  for (int r = 0; r < kRunners; ++r) {
    for (int n = 0; n < kEach; ++n) {
      RegValue value;
      std::string text;
      ASSERT_EQ(RegQueryValue(key, ValueName(r, n), &value), 0u) << ValueName(r, n);
      ASSERT_TRUE(RegValueAsString(value, &text));
      // For example runner 1, index 2 expects "C:\x|C:\w1_2".
      EXPECT_EQ(text, "C:\\x|C:\\" + ValueName(r, n));
    }
  }
}

}  // namespace
}  // namespace kst::platform
