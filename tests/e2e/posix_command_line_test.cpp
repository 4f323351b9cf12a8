// The POSIX program's command line: option bytes, the current directory
// (long, nameless, or removed), which names are rooted in every locale.
#include "harness.h"

namespace e2e {
namespace {

// The current directory is read at the system's length: deep build trees
// and CI workspaces are ordinary on POSIX.
TEST(CommandLine, LongCurrentDirectory) {
  for (std::size_t length : {std::size_t{300}, std::size_t{3000}, std::size_t{4000}}) {
    SCOPED_TRACE(length);
    CaseDir d;
    std::string deep = d.path();
    while (deep.size() < length) {
      // Components of up to 200 bytes, never leaving 1 byte for the last.
      std::size_t left = length - deep.size() - 1;
      std::size_t part = std::min<std::size_t>(200, left);
      if (left - part == 1) --part;
      deep += "/" + std::string(part, 'd');
      ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep.size();
    }
    ASSERT_EQ(deep.size(), length);
    write_file(deep + "/a.dat", std::string(1024, 'a'));
    expect_run(sizemod({"-512", "a.dat"}, deep), 0, answer("1024", "512", 0));
    if (length == 4000) {
      // The directory's name and this one's pass PATH_MAX together; the
      // system finds the name from where the process stands.
      const std::string name(95, 'n');
      int dir = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
      ASSERT_GE(dir, 0);
      int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0) << strerror(errno);
      ASSERT_EQ(ftruncate(fd, 2048), 0);
      close(fd);
      close(dir);
      ASSERT_GE(deep.size() + 1 + name.size(), 4096u);
      expect_run(sizemod({"-512", name}, deep), 0, answer("2048", "512", 0));
    }
  }
}

// Perl, which says nothing of the locales the tables run in.
RunOptions quiet_perl() {
  RunOptions o;
  o.env = {"PERL_BADLANG=0"};
  return o;
}

// Runs argv from dir, reached one component at a time: a path past PATH_MAX
// can be stood in, never handed to chdir() whole. Exit 98 says that argv
// could not be started. options.env is argv's too.
Outcome run_from(const std::string& dir, const std::vector<std::string>& argv,
                 RunOptions options = {}) {
  std::vector<std::string> perl{"/usr/bin/perl", "-e",
                                "chdir $_ or die \"$_: $!\" for grep length, split m{/}, shift; "
                                "exec {$ARGV[0]} @ARGV; print STDERR \"$!\"; exit 98",
                                dir};
  perl.insert(perl.end(), argv.begin(), argv.end());
  for (const std::string& setting : quiet_perl().env) options.env.push_back(setting);
  return run_process(perl, "/", options);
}

// A directory length bytes long under base, made one component at a time;
// *fd is left open on it.
std::string deep_directory(const std::string& base, std::size_t length, int* fd) {
  const std::string part(200, 'd');
  std::string deep = base;
  int dir = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir < 0) fail_call("open " + deep);
  while (deep.size() < length) {
    const std::string step =
        deep.size() + 1 + part.size() <= length ? part : std::string(length - deep.size() - 1, 'e');
    if (mkdirat(dir, step.c_str(), 0755) != 0) fail_call("mkdir " + deep + "/" + step);
    int next = openat(dir, step.c_str(), O_RDONLY | O_DIRECTORY);
    close(dir);
    if ((dir = next) < 0) fail_call("open " + deep + "/" + step);
    deep += "/" + step;
  }
  *fd = dir;
  return deep;
}

// A current directory whose name the system cannot give, but which is there
// to look from: a relative name is looked up from it.
TEST(CommandLine, CurrentDirectoryPastPathMax) {
  CaseDir d;
  int fd = -1;
  const std::string deep = deep_directory(d.path(), 4435, &fd);
  const Descriptor dir(fd);
  ASSERT_EQ(deep.size(), 4435u);
  const Descriptor file(openat(dir.get(), "a.dat", O_WRONLY | O_CREAT | O_TRUNC, 0644));
  ASSERT_GE(file.get(), 0);
  ASSERT_EQ(ftruncate(file.get(), 10), 0);
  std::vector<std::string> argv = program_argv(g_options.tool);
  argv.insert(argv.end(), {"-5", "a.dat"});
  expect_run(run_from(deep, argv), 0, answer("10", "5", 0));
}

// A current directory that exists but that the user may not search, at a
// length whose name the system gives and at one it cannot: the same answer
// both ways, the lookup's own error, never the current-directory error.
// Run as an unprivileged user (OtherUser), who owns the directory and takes
// search permission from it once standing in it.
TEST(CommandLine, CurrentDirectoryThatCannotBeSearched) {
  for (std::size_t length : {std::size_t{200}, std::size_t{5000}}) {
    for (const char* mode : {"0000", "0644"}) {
      SCOPED_TRACE(std::to_string(length) + " bytes, mode " + mode);
      CaseDir d;
      const OtherUser user(d);
      int fd = -1;
      const std::string deep = deep_directory(d.path(), length, &fd);
      const Descriptor dir(fd);  // to give the mode back, for the clean-up
      if (user.other()) {
        ASSERT_EQ(fchown(dir.get(), kOtherUser, kOtherUser), 0) << strerror(errno);
      }
      // The process stands in the directory before it becomes that user,
      // who then takes the mode away and starts the program.
      std::vector<std::string> argv =
          user.argv({"/usr/bin/perl", "-e",
                     std::string("chmod ") + mode +
                         ", \".\" or die \"chmod: $!\"; exec {$ARGV[0]} @ARGV; print STDERR "
                         "\"$!\"; exit 98"});
      for (const std::string& word : user.program()) argv.push_back(word);
      argv.insert(argv.end(), {"-100", "f"});
      Outcome r = run_from(deep, argv, user.options());
      ASSERT_EQ(fchmod(dir.get(), 0755), 0) << strerror(errno);
      if (r.exit_code == 98) GTEST_SKIP() << "the program cannot start as that user: " << r.err;
      expect_run(r, 2, lookup_failure(EACCES));
    }
  }
}

// A current directory outside the process's root (after a chroot), the
// program inside it.
TEST(CommandLine, CurrentDirectoryOutsideTheRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, for chroot";
  if (emulated()) GTEST_SKIP() << "the emulator is not inside the new root";
  CaseDir d;
  d.dir("root");
  d.file("a.dat", 10);
  const std::string tool = d.path() + "/root/sizemod";
  write_file(tool, read_file(g_options.tool));
  ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
  Outcome r = run_process({"/usr/bin/perl", "-e",
                           "chroot $ARGV[0] or die \"chroot: $!\"; shift; "
                           "exec {$ARGV[0]} @ARGV or exit 127",
                           d.path() + "/root", "/sizemod", "-5", "a.dat"},
                          d.path(), quiet_perl());
  if (r.err.rfind("chroot: ", 0) == 0) GTEST_SKIP() << "chroot is not allowed here: " << r.err;
  // A dynamically linked build (sanitizers, coverage) finds no loader there.
  if (r.exit_code == 127) GTEST_SKIP() << "the program cannot start inside the new root";
  expect_run(r, 0, answer("10", "5", 0));
}

// A current directory on a file system unmounted lazily while the process
// stands in it.
TEST(CommandLine, CurrentDirectoryUnmountedSince) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, for a mount namespace";
  CaseDir d;
  d.dir("mnt");
  const std::string script =
      "mount -t tmpfs none \"$0\" && head -c 10 /dev/zero >\"$0/a.dat\" && cd \"$0\" && "
      "umount -l \"$0\" && exec \"$@\" -5 a.dat";
  Outcome r = sizemod_in_mount_namespace(script, d.path() + "/mnt", d.path());
  if (no_mount_namespace(r)) {
    GTEST_SKIP() << "no mount namespace here (a chroot or a container): " << r.err;
  }
  expect_run(r, 0, answer("10", "5", 0));
}

// A directory of an overlay's lower layer, removed while the process stands
// in it: the overlay still gives it two links, and the system says that it
// is gone.
TEST(CommandLine, CurrentDirectoryRemovedFromAnOverlay) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, for a mount namespace";
  CaseDir d;
  for (const char* dir : {"lower", "lower/d1", "upper", "work", "merged"}) d.dir(dir);
  const std::string script =
      "mount -t overlay overlay -o \"lowerdir=$0/lower,upperdir=$0/upper,workdir=$0/work\" "
      "\"$0/merged\" || exit 99; cd \"$0/merged/d1\" && rmdir ../d1 && exec \"$@\" -512 a.dat";
  Outcome r = sizemod_in_mount_namespace(script, d.path(), d.path());
  if (no_mount_namespace(r)) {
    GTEST_SKIP() << "no mount namespace here (a chroot or a container): " << r.err;
  }
  if (r.exit_code == 99) GTEST_SKIP() << "no overlay can be mounted here: " << r.err;
  expect_run(r, 2, to_cp932_crlf(kCurrentDirectory));
}

// No current directory to look from: one removed while the process stands
// in it. "\c" and "C:b" are names in it, like any other without a "/" first.
TEST(CommandLine, CurrentDirectoryRemoved) {
  CaseDir d;
  std::string file = d.file("a.dat", 1000);
  auto in_removed = [&](const std::vector<std::string>& args) {
    d.dir("gone");
    return sizemod(args, d.path() + "/gone", removed_cwd());
  };
  for (const char* name : {"a.dat", "\\c", "C:b", "sub/a.dat"}) {
    SCOPED_TRACE(name);
    expect_run(in_removed({"-512", name}), 2, to_cp932_crlf(kCurrentDirectory));
  }
  // An absolute path needs no current directory.
  expect_run(in_removed({"-500", native_path(file)}), 0, answer("1000", "500", 0));
  // The first file argument is resolved before a second one is refused.
  expect_run(in_removed({"a.dat", "b.dat"}), 2, to_cp932_crlf(kCurrentDirectory));
}

// The directory query failing, as strace makes it fail: the directory
// removed (ENOENT) is the one failure that leaves nothing to look from; after
// any other the name is looked up from the directory itself.
TEST(CommandLine, CurrentDirectoryQueryFaults) {
  if (emulated()) GTEST_SKIP() << kTracesTheEmulator;
  CaseDir d;
  d.file("a.dat", 1000);
  const std::string found = answer("1000", "500", 0);
  struct Case {
    const char* error;  // what getcwd fails with
    int code;
    std::string expected;
  } cases[] = {
      {"ENOENT", 2, to_cp932_crlf(kCurrentDirectory)},
      {"ERANGE", 0, found},
      {"EACCES", 0, found},
      {"EPERM", 0, found},  // a seccomp policy's answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const std::vector<std::string> strace = {"-e", "trace=getcwd,execve", "-e",
                                             std::string("inject=getcwd:error=") + c.error};
    expect_run(sizemod_traced(strace, {"-500", "a.dat"}, d.path()).run, c.code, c.expected);
  }
}

TEST(CommandLine, EveryByteAfterTheHyphenButADigitIsRefused) {
  CaseDir d;
  d.file("a.dat", 1000);
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    std::string option = std::string("-5") + static_cast<char>(b);
    if (b >= '0' && b <= '9') {
      std::string value = std::string("5") + static_cast<char>(b);
      int code = 1000 % std::stoi(value) == 0 ? 0 : 1;
      expect_run(sizemod({option, "a.dat"}, d.path()), code, answer("1000", value, code));
    } else {
      expect_run(sizemod({option, "a.dat"}, d.path()), 2, to_cp932_crlf(kRecordLength));
    }
  }
}

// Only a first "/" roots a name, whatever the locale's code set: "C:"
// followed by a lone lead byte or a whole double-byte character, and "\c",
// are names in the current directory (here removed, so that the
// current-directory error shows it).
TEST(CommandLine, OnlyASlashRootsANameInEveryLocale) {
  struct Locale {
    const char *source, *charmap, *name;
  } locales[] = {
      {"ja_JP", "SHIFT_JIS", "ja_JP.SJIS"},
      {"zh_CN", "GBK", "zh_CN.GBK"},
  };
  // The harness's Shift_JIS mode, then each locale from LC_CTYPE. Under GBK
  // the texts are UTF-8.
  std::vector<std::pair<RunOptions, std::string>> runs{
      {removed_cwd(), to_cp932_crlf(kCurrentDirectory)}};
  for (const Locale& l : locales) {
    std::string dir = private_locale(l.source, l.charmap, l.name);
    ASSERT_NE(dir, "") << "localedef failed for " << l.name;
    RunOptions dbcs = removed_cwd();
    dbcs.env = {"LOCPATH=" + dir,
                "LC_ALL=", "LC_MESSAGES=", "LANG=", std::string("LC_CTYPE=") + l.name};
    runs.emplace_back(dbcs, l.charmap == std::string("GBK") ? std::string(kCurrentDirectory)
                                                            : to_cp932_crlf(kCurrentDirectory));
  }
  for (const auto& [o, expected] : runs) {
    SCOPED_TRACE(o.env.empty() ? "C" : o.env.back());
    for (const char* arg : {"C:a\x82", "C:a\x82\x50", "\\c"}) {
      CaseDir d;
      d.dir("gone");
      expect_run(sizemod({arg}, d.path() + "/gone", o), 2, expected);
    }
  }
}

}  // namespace
}  // namespace e2e
