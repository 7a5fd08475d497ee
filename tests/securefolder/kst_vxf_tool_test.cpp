/*
 * Drives the kst-vxf command-line tool as a separate process. It runs either inside the fixture's
 * machine prefix, where Windows paths such as C:\files resolve, or with host paths alone. The
 * tests check the exact byte layout of an encrypted file, and round trips through encrypt and
 * decrypt. They also check exit codes and messages for wrong passwords, existing targets and bad
 * arguments, the ways a password can be given, and how leftover temporaries are handled. In these
 * tests exit code 2 marks an argument error and 1 a file that failed.
 */
#include <gtest/gtest.h>

#include <algorithm>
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
  // The tool path is put in front so callers pass only arguments. Running with the fixture's
  // prefix lets the tool resolve C: paths inside it.
  testing::ToolResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), testing::ToolPath("kst-vxf"));
    return testing::RunTool(args, prefix_.dir());
  }
};

TEST_F(KstVxfToolTest, EncryptsToTheFormatAndDecryptsBack) {
  std::string plain(3000, '\0');
  // Since 31 is odd, each run of 256 indexes gives every byte value once, so the 3000 bytes
  // include NUL and high bytes. For example, index 9 gives 279 mod 256 = 23.
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 31);
  Write("C:\\files\\report.doc", plain);

  // A Windows path in, and a host path for the same folder.
  const testing::ToolResult enc =
      Run({"encrypt", "--user", "alice", "--password", "pw12345", "C:\\files\\report.doc"});
  EXPECT_EQ(enc.exit_code, 0) << enc.output;
  // The tool prints one line per file with its result code, 0 here.
  EXPECT_NE(enc.output.find("report.doc.vxf: 0"), std::string::npos) << enc.output;

  const std::string sealed = Read("C:\\files\\report.doc.vxf");
  // The sealed file is a 120-byte header followed by ciphertext of the same length as the plain
  // content.
  ASSERT_EQ(sealed.size(), 120 + plain.size());
  EXPECT_EQ(sealed.substr(0, 4), std::string("VXF\0", 4));
  // Bytes 4 to 8 hold the version 1 in little-endian order, the value that info reports.
  EXPECT_EQ(sealed.substr(4, 4), std::string("\1\0\0\0", 4));
  const Md5Digest digest = Md5("::::pw12345))))((((alice^^^^");
  // Bytes 8 to 24 hold the MD5 of the password and user joined with the marker characters shown.
  // This checks how the header is tied to the credentials.
  EXPECT_EQ(sealed.substr(8, 16), std::string(reinterpret_cast<const char*>(digest.data()), 16));
  EXPECT_EQ(sealed.substr(24, 16), std::string(16, '\0'));
  EXPECT_EQ(sealed.substr(112, 8), std::string("396\0\0\0\0\0", 8));

  platform::DeleteFile("C:\\files\\report.doc");
  const std::string host_vxf = prefix_.Host("C:\\files\\report.doc.vxf");
  // Decrypting through the host path of the same file must restore the deleted plain content.
  const testing::ToolResult dec =
      Run({"decrypt", "--user", "alice", "--password", "pw12345", host_vxf});
  EXPECT_EQ(dec.exit_code, 0) << dec.output;
  EXPECT_EQ(Read("C:\\files\\report.doc"), plain);
}

TEST_F(KstVxfToolTest, WrongPasswordGivesMinusFiveAndNoTarget) {
  Write("C:\\files\\a.txt", "alpha");
  // The --name=value form is accepted as well as the separate-argument form.
  ASSERT_EQ(Run({"encrypt", "--user=alice", "--password=right", "C:\\files\\a.txt"}).exit_code, 0);
  platform::DeleteFile("C:\\files\\a.txt");
  const testing::ToolResult dec =
      Run({"decrypt", "--user", "alice", "--password", "wrong", "C:\\files\\a.txt.vxf"});
  // A wrong password is a failure of the file: exit code 1, reported as -5, and no plain file is
  // created.
  EXPECT_EQ(dec.exit_code, 1);
  EXPECT_NE(dec.output.find("a.txt: -5 (wrong user name or password)"), std::string::npos)
      << dec.output;
  EXPECT_FALSE(Exists("C:\\files\\a.txt"));
}

TEST_F(KstVxfToolTest, EncryptingAVxfAgainLeavesItsNamesakeAlone) {
  Write("C:\\files\\c.txt", std::string(500, 'c'));
  ASSERT_EQ(Run({"encrypt", "--user", "u", "--password", "p", "C:\\files\\c.txt"}).exit_code, 0);
  // c.txt.vxf carries the magic; c.txt.vxf.vxf is someone's file.
  Write("C:\\files\\c.txt.vxf.vxf", "unrelated");
  // The first case puts a harmless repeat of --user where --force would go, so the two runs differ
  // only in the force flag.
  const struct {
    const char* force;
    const char* says;
  } cases[] = {
      {"--user=u", "c.txt.vxf.vxf: not written, the target exists (--force replaces it)"},
      {"--force", "c.txt.vxf.vxf: -3 (already a .vxf file)"},
  };
  for (const auto& c : cases) {
    const testing::ToolResult again =
        Run({"encrypt", "--user", "u", "--password", "p", c.force, "C:\\files\\c.txt.vxf"});
    // Without --force, the existing c.txt.vxf.vxf stops the run. With it, the VXF magic of
    // c.txt.vxf is refused with -3. In neither case is the unrelated file touched.
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.output.find(c.says), std::string::npos) << again.output;
    EXPECT_EQ(Read("C:\\files\\c.txt.vxf.vxf"), "unrelated");
  }
}

TEST_F(KstVxfToolTest, ATargetThatExistsIsReplacedOnlyWithForce) {
  Write("C:\\files\\e.txt", "echo");
  ASSERT_EQ(Run({"encrypt", "--user", "u", "--password", "p", "C:\\files\\e.txt"}).exit_code, 0);
  Write("C:\\files\\e.txt", "edited since");
  const std::string sealed = Read("C:\\files\\e.txt.vxf");
  // Both directions refuse an existing target: encrypting e.txt meets e.txt.vxf, and decrypting
  // e.txt.vxf meets the edited e.txt.
  for (const char* command : {"encrypt", "decrypt"}) {
    SCOPED_TRACE(command);
    const std::string file =
        command == std::string("encrypt") ? "C:\\files\\e.txt" : "C:\\files\\e.txt.vxf";
    const testing::ToolResult kept = Run({command, "--user", "u", "--password", "p", file});
    EXPECT_EQ(kept.exit_code, 1);
    EXPECT_NE(kept.output.find("not written, the target exists"), std::string::npos) << kept.output;
    EXPECT_EQ(Read("C:\\files\\e.txt"), "edited since");
    EXPECT_EQ(Read("C:\\files\\e.txt.vxf"), sealed);
  }
  // With --force, the decrypt replaces the edit with the content that was encrypted.
  const testing::ToolResult forced =
      Run({"decrypt", "--user", "u", "--password", "p", "--force", "C:\\files\\e.txt.vxf"});
  EXPECT_EQ(forced.exit_code, 0) << forced.output;
  EXPECT_EQ(Read("C:\\files\\e.txt"), "echo");
}

TEST_F(KstVxfToolTest, ThePasswordComesFromItsOptionAFileOrStandardInput) {
  Write("C:\\files\\f.txt", "foxtrot");
  ASSERT_EQ(Run({"encrypt", "--user", "u", "--password", "secret", "C:\\files\\f.txt"}).exit_code,
            0);
  platform::DeleteFile("C:\\files\\f.txt");
  const std::string file = prefix_.dir() + "/password.txt";
  const std::string empty = prefix_.dir() + "/empty.txt";
  // Only the first line of the file is used as the password, and its CRLF ending is not part of
  // it, since decrypting with this file succeeds.
  prefix_.WriteHostFile(file, "secret\r\nnot this line\n");
  prefix_.WriteHostFile(empty, "");
  const std::string tool = testing::ToolPath("kst-vxf");
  const std::string vxf = "C:\\files\\f.txt.vxf";
  // Standard input through a pipe, as a script gives it.
  const auto piped = [&](const std::string& input, std::vector<std::string> args) {
    // sh takes the tool as $0 and the remaining words as $@, so printf feeds the input through a
    // pipe into the tool's standard input with its arguments unchanged.
    std::vector<std::string> argv = {"/bin/sh", "-c", "printf '" + input + "' | \"$0\" \"$@\"",
                                     tool};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::RunToolStreams(argv, prefix_.dir());
  };
  // Every case runs while the array is built, in the order listed, before any check. The second
  // case needs --force because the first one has already recreated f.txt.
  const struct {
    const char* how;
    testing::ToolResult result;
    int exit_code;
    const char* error;
  } cases[] = {
      {"file",
       testing::RunToolStreams(
           {tool, "decrypt", "--user", "u", "--password-file", file, "--force", vxf},
           prefix_.dir()),
       0, ""},
      {"standard input", piped("secret\\n", {"decrypt", "--user", "u", "--force", vxf}), 0, ""},
      {"empty file",
       testing::RunToolStreams({tool, "decrypt", "--user", "u", "--password-file", empty, vxf},
                               prefix_.dir()),
       2, "kst-vxf: the password cannot be empty\n"},
      {"no file",
       testing::RunToolStreams(
           {tool, "decrypt", "--user", "u", "--password-file", file + ".gone", vxf}, prefix_.dir()),
       2, ""},
      {"empty input", piped("", {"decrypt", "--user", "u", vxf}), 2,
       "kst-vxf: the password cannot be empty\n"},
      {"empty user",
       testing::RunToolStreams({tool, "decrypt", "--user=", "--password", "secret", vxf},
                               prefix_.dir()),
       2, ""},
      {"both",
       testing::RunToolStreams(
           {tool, "decrypt", "--user", "u", "--password", "secret", "--password-file", file, vxf},
           prefix_.dir()),
       2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    EXPECT_EQ(c.result.exit_code, c.exit_code) << c.result.output << c.result.error;
    if (c.exit_code == 0) {
      // Failing runs write nothing, so f.txt still holds the content that the successful runs
      // restored.
      EXPECT_EQ(Read("C:\\files\\f.txt"), "foxtrot");
    }
    if (*c.error) {
      EXPECT_EQ(c.result.error, c.error);
    }
    if (c.exit_code != 0) {
      // Each failure writes exactly one line to standard error, whether or not a fixed text is
      // given to compare.
      EXPECT_EQ(std::count(c.result.error.begin(), c.result.error.end(), '\n'), 1);
    }
  }
}

TEST_F(KstVxfToolTest, LeftoversOfInterruptedRunsAreWipedNeverEncrypted) {
  Write("C:\\files\\d.txt", "delta");
  Write("C:\\files\\.~kst00000000000000aa.tmp", "half of a decrypted file");
  // The temporary is listed before d.txt, and the run still goes on to encrypt d.txt.
  const testing::ToolResult r = Run({"encrypt", "--user", "u", "--password", "p",
                                     "C:\\files\\.~kst00000000000000aa.tmp", "C:\\files\\d.txt"});
  // Skipping the temporary makes the exit code 1 even though d.txt succeeded.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find(".~kst00000000000000aa.tmp: skipped"), std::string::npos) << r.output;
  // The folder's temporaries are wiped, so the leftover is deleted rather than kept or encrypted.
  EXPECT_NE(r.output.find("C:\\files: wiped 1 temporaries"), std::string::npos) << r.output;
  EXPECT_FALSE(Exists("C:\\files\\.~kst00000000000000aa.tmp"));
  EXPECT_FALSE(Exists("C:\\files\\.~kst00000000000000aa.tmp.vxf"));
  EXPECT_TRUE(Exists("C:\\files\\d.txt.vxf"));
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
  // A file without the header fails with 1. Decrypt with no user or password is an argument error,
  // 2.
  EXPECT_EQ(Run({"info", "C:\\files\\b.txt"}).exit_code, 1);
  EXPECT_EQ(Run({"decrypt", "C:\\files\\b.txt.vxf"}).exit_code, 2);  // no credentials
}

TEST_F(KstVxfToolTest, HostPathsWorkWithoutAMachinePrefix) {
  // The file lies outside the prefix folder, and the runs name a prefix folder that does not
  // exist, so only host paths can work.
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
  EXPECT_EQ(run({"info", "C:\\files\\b.txt.vxf"}).exit_code, 2);
}

}  // namespace
}  // namespace kst::securefolder
