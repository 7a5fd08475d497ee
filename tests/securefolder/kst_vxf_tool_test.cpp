#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "securefolder/md5_hex.h"
#include "securefolder/vxf_header.h"
#include "tests/clean/clean_fixture.h"

namespace kst::securefolder {
namespace {

class KstVxfToolTest : public testing::CleanFixture {
 protected:
  testing::ToolResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), testing::ToolPath("kst-vxf"));
    return testing::RunTool(args, prefix_.dir());
  }
};

TEST_F(KstVxfToolTest, EncryptsToTheFormatAndDecryptsBack) {
  std::string plain(3000, '\0');
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 31);
  Write("C:\\files\\report.doc", plain);

  // A Windows path in, and a host path for the same folder.
  const testing::ToolResult enc =
      Run({"encrypt", "--user", "alice", "--password", "pw12345", "C:\\files\\report.doc"});
  EXPECT_EQ(enc.exit_code, 0) << enc.output;
  EXPECT_NE(enc.output.find("report.doc.vxf: 0"), std::string::npos) << enc.output;

  const std::string sealed = Read("C:\\files\\report.doc.vxf");
  ASSERT_EQ(sealed.size(), 120 + plain.size());
  EXPECT_EQ(sealed.substr(0, 4), std::string("VXF\0", 4));
  EXPECT_EQ(sealed.substr(4, 4), std::string("\1\0\0\0", 4));
  const Md5Digest digest = Md5("::::pw12345))))((((alice^^^^");
  EXPECT_EQ(sealed.substr(8, 16), std::string(reinterpret_cast<const char*>(digest.data()), 16));
  EXPECT_EQ(sealed.substr(24, 16), std::string(16, '\0'));
  EXPECT_EQ(sealed.substr(112, 8), std::string("396\0\0\0\0\0", 8));

  platform::DeleteFile("C:\\files\\report.doc");
  const std::string host_vxf = prefix_.Host("C:\\files\\report.doc.vxf");
  const testing::ToolResult dec =
      Run({"decrypt", "--user", "alice", "--password", "pw12345", host_vxf});
  EXPECT_EQ(dec.exit_code, 0) << dec.output;
  EXPECT_EQ(Read("C:\\files\\report.doc"), plain);
}

TEST_F(KstVxfToolTest, WrongPasswordGivesMinusFiveAndNoTarget) {
  Write("C:\\files\\a.txt", "alpha");
  ASSERT_EQ(Run({"encrypt", "--user=alice", "--password=right", "C:\\files\\a.txt"}).exit_code, 0);
  platform::DeleteFile("C:\\files\\a.txt");
  const testing::ToolResult dec =
      Run({"decrypt", "--user", "alice", "--password", "wrong", "C:\\files\\a.txt.vxf"});
  EXPECT_EQ(dec.exit_code, 1);
  EXPECT_NE(dec.output.find("a.txt: -5"), std::string::npos) << dec.output;
  EXPECT_FALSE(Exists("C:\\files\\a.txt"));
}

TEST_F(KstVxfToolTest, InfoShowsTheHeader) {
  Write("C:\\files\\b.txt", "bravo");
  ASSERT_EQ(Run({"encrypt", "--user", "bob", "--password", "pw", "C:\\files\\b.txt"}).exit_code, 0);
  const testing::ToolResult info = Run({"info", "C:\\files\\b.txt.vxf"});
  EXPECT_EQ(info.exit_code, 0) << info.output;
  for (const char* line : {"magic: VXF", "version: 1", "password number: 0", "user: bob",
                           "content bytes: 5", "created: "}) {
    EXPECT_NE(info.output.find(line), std::string::npos) << line << "\n" << info.output;
  }
  EXPECT_EQ(Run({"info", "C:\\files\\b.txt"}).exit_code, 1);
  EXPECT_EQ(Run({"decrypt", "C:\\files\\b.txt.vxf"}).exit_code, 2);  // no credentials
}

TEST_F(KstVxfToolTest, HostPathsWorkWithoutAMachinePrefix) {
  const std::string host = prefix_.dir() + "/../loose/notes.txt";
  prefix_.WriteHostFile(host, "loose notes");
  const std::string nowhere = prefix_.dir() + "/../no-prefix-here";
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), testing::ToolPath("kst-vxf"));
    return testing::RunTool(args, nowhere);
  };
  testing::ToolResult r = run({"encrypt", "--user", "u", "--password", "p", host});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::filesystem::remove(host);
  r = run({"decrypt", "--user", "u", "--password", "p", host + ".vxf"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(testing::ReadHostFile(host), "loose notes");
  // Windows paths name a drive only a prefix has.
  EXPECT_EQ(run({"info", "C:\\files\\b.txt.vxf"}).exit_code, 1);
}

}  // namespace
}  // namespace kst::securefolder
