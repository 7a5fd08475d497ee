// Shared fixture of the cleaning tests: a fresh machine prefix, an answering
// view, and file helpers that take Windows paths.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "tests/clean/answering_view.h"
#include "tests/support/temp_prefix.h"

namespace kst::testing {

class CleanFixture : public ::testing::Test {
 protected:
  void Write(const std::string& path, std::string_view bytes) {
    prefix_.WriteHostFile(prefix_.Host(path), bytes);
  }
  std::string Read(const std::string& path) { return ReadHostFile(prefix_.Host(path)); }
  bool Exists(const std::string& path) {
    return platform::GetFileAttributes(path) != platform::kInvalidFileAttributes;
  }
  void MakeFolder(const std::string& path) {
    std::filesystem::create_directories(prefix_.Host(path));
  }
  // A second name for the file's data outside the tree under test, so what
  // was written into the file can be read after the file is gone.
  std::string Witness(const std::string& path) {
    const std::string folder = prefix_.dir() + "/witness";
    std::filesystem::create_directories(folder);
    const std::string witness = folder + "/" + std::to_string(++witnesses_);
    EXPECT_EQ(::link(prefix_.Host(path).c_str(), witness.c_str()), 0) << path;
    return witness;
  }

  TempPrefix prefix_;
  AnsweringView view_;
  int witnesses_ = 0;
};

}  // namespace kst::testing
