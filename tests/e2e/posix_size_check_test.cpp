// The POSIX program's lookup: special files, a growing file, no file ever
// opened, names too long for a path, the bytes Windows reserves, and the
// shell example.
#include "harness.h"

namespace e2e {
namespace {

TEST(SizeCheck, SpecialFilesAreAnsweredFromTheirEntry) {
  CaseDir d;
  ASSERT_EQ(mkfifo((d.path() + "/fifo").c_str(), 0644), 0);
  // Opening either would block or read; the run ends at once with size 0.
  expect_run(sizemod({"-512", "fifo"}, d.path()), 0, answer("0", "512", 0));
  expect_run(sizemod({"-512", "/dev/null"}, d.path()), 0, answer("0", "512", 0));
}

TEST(SizeCheck, FileGrowingWhileItIsChecked) {
  CaseDir d;
  std::string path = d.path() + "/growing";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  ASSERT_GE(fd, 0);
  // The writer is bounded by itself (a total size, a deadline, death with
  // the test process) and killed and reaped on every way out of the test.
  const pid_t parent = getpid();
  Child writer(fork());
  if (getpid() != parent) {
    bound_child(parent);
    alarm(kChildSeconds);
    char chunk[7] = {};
    for (std::size_t total = 0; total < (64u << 20); total += sizeof chunk) {
      if (write(fd, chunk, sizeof chunk) < 0) break;
    }
    _exit(0);
  }
  close(fd);
  for (int i = 0; i < 30; ++i) {
    Outcome r = sizemod({"-7", "growing"}, d.path());
    ASSERT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.exit_code;
    // The answer is the size line for some size, then the verdict on it.
    std::string prefix = to_cp932_crlf("対象ファイルサイズ ");
    ASSERT_EQ(r.err.rfind(prefix, 0), 0u);
    std::size_t digits_end = r.err.find("bytes", prefix.size());
    ASSERT_NE(digits_end, std::string::npos);
    std::string size = r.err.substr(prefix.size(), digits_end - prefix.size());
    int code = std::stoull(size) % 7 == 0 ? 0 : 1;
    EXPECT_EQ(r.exit_code, code);
    EXPECT_PRED_FORMAT2(same_stream, r.err, answer(size, "7", code));
  }
}

// The target is looked up, never opened, on the success and failure paths.
TEST(SizeCheck, TheFileIsNeverOpened) {
  if (emulated()) GTEST_SKIP() << kTracesTheEmulator;
  CaseDir d;
  d.file("target.dat", 1024);
  for (const char* name : {"target.dat", "missing.dat"}) {
    SCOPED_TRACE(name);
    const Traced t = sizemod_traced({"-e", "trace=open,openat,openat2,creat,truncate,execve"},
                                    {"-512", name}, d.path());
    EXPECT_EQ(t.run.exit_code, std::string(name) == "target.dat" ? 0 : 2);
    std::istringstream lines(t.calls);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("execve") != std::string::npos) continue;
      EXPECT_EQ(line.find(name), std::string::npos) << line;
    }
  }
}

// A relative name is looked up from the process's current directory, as the
// system resolves it, never through the directory's name joined with it:
// that string can lead to another file, or to none. Each case needs root.
TEST(SizeCheck, ARelativeNameUnderADirectoryMountedOverSince) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, for a mount namespace";
  CaseDir d;
  d.dir("d");
  d.dir("d/sub");
  d.file("d/sub/f", 1000);
  // Standing in d/sub, a tmpfs is mounted on d and given a d/sub/f of 7
  // bytes: the current directory's name now leads there.
  const std::string script =
      "mount -t tmpfs none \"$0\" && mkdir \"$0/sub\" && head -c 7 /dev/zero >\"$0/sub/f\" && "
      "exec \"$@\" -500 f";
  Outcome r = sizemod_in_mount_namespace(script, d.path() + "/d", d.path() + "/d/sub");
  if (no_mount_namespace(r)) {
    GTEST_SKIP() << "no mount namespace here (a chroot or a container): " << r.err;
  }
  expect_run(r, 0, answer("1000", "500", 0));
}

TEST(SizeCheck, ARelativeNameUnderAParentTheUserMayNotSearch) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  CaseDir d;
  const OtherUser user(d);
  // Beyond the case's folder, outer is root's alone, and inner, inside it,
  // open to all.
  d.dir("outer");
  d.dir("outer/inner");
  d.file("outer/inner/f", 10);
  ASSERT_EQ(chmod((d.path() + "/outer").c_str(), 0700), 0);
  ASSERT_EQ(chmod((d.path() + "/outer/inner").c_str(), 0777), 0);
  ASSERT_EQ(chmod((d.path() + "/outer/inner/f").c_str(), 0644), 0);
  const std::vector<std::string> program = user.argv(user.program());
  // A dynamically linked build (sanitizers, coverage) may find its libraries
  // in folders that user cannot read.
  Outcome starts = run_process(program, d.path(), user.options());
  if (starts.exit_code == 127)
    GTEST_SKIP() << "the program cannot start as that user: " << starts.err;
  std::vector<std::string> argv = program;
  argv.insert(argv.end(), {"-5", "f"});
  expect_run(run_process(argv, d.path() + "/outer/inner", user.options()), 0,
             answer("10", "5", 0));
}

// Names too long for any path: a lookup failure, never a cut name.
TEST(SizeCheck, NamesTooLongForAnyPath) {
  CaseDir d;
  for (std::size_t length : {std::size_t{1000}, std::size_t{100000}}) {
    SCOPED_TRACE(length);
    std::string name(length, 'x');
    expect_run(sizemod({name}, d.path()), 2, lookup_failure(ENAMETOOLONG));
    expect_run(sizemod({"/" + name}, d.path()), 2, lookup_failure(ENAMETOOLONG));
  }
}

// "<", ">" and '"' are ordinary name bytes on POSIX, though the Windows
// directory search reads them as wildcards.
TEST(SizeCheck, SearchWildcardsAreOrdinaryNameBytes) {
  CaseDir d;
  d.file("abc.dat", 1000);
  for (const char* name : kSearchWildcardNames) {
    SCOPED_TRACE(name);
    d.file(name, 2048);
    expect_run(sizemod({"-512", name}, d.path()), 0, answer("2048", "512", 0));
  }
}

TEST(SizeCheck, ShellExampleBranchesOnTheExitCode) {
  CaseDir d;
  d.file("whole.dat", 2048);
  d.file("part.dat", 2000);
  d.file("empty.dat", 0);
  d.dir("a dir");
  struct Case {
    const char* file;
    int code;
    std::string says;
  } cases[] = {
      {"whole.dat", 0, "whole.dat: whole records\n"},
      {"part.dat", 1, "part.dat: partial record at the end\n"},
      {"none.dat", 2, "none.dat: cannot check\n"},
      {"empty.dat", 1, "empty.dat: empty, no records\n"},
      {"a dir", 2, "a dir: a directory, not a file\n"},
      {"/dev/null", 2, "/dev/null: a device, not a file\n"},
  };
  RunOptions o;
  o.env = {"SIZEMOD=" + tool_file()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Outcome r = run_process({"/bin/sh", g_options.shell, c.file}, d.path(), o);
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(r.out, c.says);
  }
}

}  // namespace
}  // namespace e2e
