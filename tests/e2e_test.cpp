// End to end: runs the built program in fresh temporary directories and
// compares its exit code and every byte of its error output; standard output
// must stay empty. The expected texts are written here in UTF-8 and turned
// into code page 932 with iconv, so they do not come from the tool.
//
//   e2e_test --tool=PATH --shell=SH     the POSIX program
//   e2e_test --wine --tool=EXE --launcher=EXE --helper=EXE --batch=BAT --version-info=EXE
//                             the Windows program under Wine
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Options {
  std::string tool;
  bool wine = false;
  std::string launcher;  // starts the tool with an exact command line read from a file
  std::string helper;    // prints FormatMessageA's text for an error code
  std::string batch;     // the batch-file example to run
  std::string shell;     // the shell example to run
  std::string version;   // prints a file's version resource
  std::string manifest;  // prints the manifest embedded in a program
  int codepage = 932;    // the ANSI code page Wine runs under
};
Options g_options;

// --- Expected texts, in UTF-8 as they read --------------------------------

const char kBanner[] =
    "sizemod ver1.0\u3000=== ファイルサイズが指定の数値で割り切れるか ===\n"
    "Usage: sizemod [-dividesize] (infile)\n"
    " -dividesize = 0(default) \uFF5E 18446744073709551615 byte\n"
    "\n"
    " \u30FB割り切れる\u3000\u3000\u3000\u3000 \u3000\u3000-> RetCode = 0\n"
    " \u30FB割り切れない\u3000\u3000\u3000 \u3000\u3000-> RetCode = 1\n"
    "\n"
    " \u30FBエラー\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000 -> RetCode = 2\n"
    "\n";
const char kArgumentCount[] = "error(2):書式が違います\n";
const char kRecordLength[] = "error(2):レコード長には数字をいれてください\n";
const char kSecondFileName[] = "error(2):ファイル名は\uFF11つだけ指定してください\n";
const char kWildcard[] = "error(2):ファイル名に[*][?]は使用できません\n";
const char kCurrentDirectory[] = "error(2):カレントディレクトリが取得できません\n";
const char kMissingFileName[] = "error(2):ファイル名の指定がありません\n";

std::string to_cp932(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv has no CP932";
    return "";
  }
  std::string out(utf8.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* to = out.data();
  size_t to_left = out.size();
  if (iconv(cd, &in, &in_left, &to, &to_left) == static_cast<size_t>(-1)) {
    ADD_FAILURE() << "not convertible to CP932: " << utf8;
  }
  iconv_close(cd);
  out.resize(out.size() - to_left);
  return out;
}

// Every LF as CR LF, as the tool's error stream and batch files have them.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// What the error output carries for a text: CP932, every LF as CR LF.
std::string wire(const std::string& utf8) {
  return crlf(to_cp932(utf8));
}

std::string size_line(const std::string& size, const std::string& dividesize) {
  return wire("対象ファイルサイズ " + size + "bytes/レコードサイズ " + dividesize + "bytes\n");
}
std::string result_line(int code) {
  return wire("ReturnCode(" + std::to_string(code) + ")\n");
}
std::string answer(const std::string& size, const std::string& dividesize, int code) {
  return size_line(size, dividesize) + result_line(code);
}

// --- Running the tool ----------------------------------------------------

struct Outcome {
  int exit_code = -1;  // -1: ended by a signal
  std::string out, err;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string g_scratch;  // holds every case's directory

// What the child's standard error is.
enum class ErrorStream { kFile, kClosed, kBrokenPipe, kFull };

struct RunOptions {
  bool remove_cwd = false;  // remove the directory once the child stands in it
  ErrorStream err = ErrorStream::kFile;
  std::vector<std::string> env;  // NAME=VALUE set in the child
};

RunOptions removed_cwd() {
  RunOptions o;
  o.remove_cwd = true;
  return o;
}

// --- Child processes: every one ends with its test -----------------------

// What bounds every child process a test starts.
constexpr int kChildSeconds = 20;              // then it is killed, with all it started
constexpr rlim_t kChildFileBytes = 256 << 20;  // the most it may write to any one file

// Called in a child right after fork: its own process group (so that the
// test can end everything it starts), death with the test process, and a
// cap on what it writes.
void bound_child(pid_t parent) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(125);  // the test ended before the prctl
  struct rlimit files = {kChildFileBytes, kChildFileBytes};
  setrlimit(RLIMIT_FSIZE, &files);
}

// Owns a child's process group: on every way out of the scope, an ASSERT's
// early return included, the whole group is killed and the child reaped.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {
    if (pid_ > 0) setpgid(pid_, pid_);  // also here: no race with the child's own call
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    if (!reaped_) waitpid(pid_, nullptr, 0);
  }
  // Waits for the child to end, at most kChildSeconds; then kills its group.
  // Returns the wait status, or -1 when it had to be killed.
  int wait() {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    long pause_us = 50;
    for (;;) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        reaped_ = true;
        kill(-pid_, SIGKILL);  // whatever it left running in its group
        return status;
      }
      timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      if (r < 0 || now.tv_sec - start.tv_sec >= kChildSeconds) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        reaped_ = true;
        ADD_FAILURE() << "a child process ran past " << kChildSeconds << " s and was killed";
        return -1;
      }
      usleep(static_cast<useconds_t>(pause_us));
      if (pause_us < 5000) pause_us *= 2;
    }
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
};

// Runs argv (program name first) in directory cwd, bounded as above. A run
// that is killed counts as ended by a signal.
Outcome run_process(const std::vector<std::string>& argv, const std::string& cwd,
                    const RunOptions& options = {}) {
  std::string out_path = g_scratch + "/.out", err_path = g_scratch + "/.err";
  int pipe_fds[2] = {-1, -1};
  if (options.err == ErrorStream::kBrokenPipe) {
    EXPECT_EQ(pipe(pipe_fds), 0);
    close(pipe_fds[0]);  // the reader is gone before the first write
  }
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    bound_child(parent);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (options.remove_cwd && rmdir(cwd.c_str()) != 0) _exit(126);
    for (const auto& e : options.env) putenv(const_cast<char*>(e.c_str()));
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    switch (options.err) {
      case ErrorStream::kFile:
        dup2(err, 2);
        break;
      case ErrorStream::kClosed:
        close(2);
        break;
      case ErrorStream::kBrokenPipe:
        dup2(pipe_fds[1], 2);
        break;
      case ErrorStream::kFull:
        dup2(open("/dev/full", O_WRONLY), 2);
        break;
    }
    signal(SIGPIPE, SIG_DFL);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  Child child(pid);
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
  int status = child.wait();
  Outcome r;
  r.exit_code = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return r;
}

class CaseDir {
 public:
  CaseDir() {
    std::string tmpl = g_scratch + "/case.XXXXXX";
    path_ = mkdtemp(tmpl.data());
  }
  ~CaseDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name, std::size_t size) const {
    std::string p = path_ + "/" + name;
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    close(fd);
    return p;
  }
  void dir(const std::string& name) const { mkdir((path_ + "/" + name).c_str(), 0755); }

 private:
  std::string path_;
};

// The tool's own spelling of an absolute path to p.
std::string native_path(const std::string& p) {
  if (!g_options.wine) return p;
  std::string w = "Z:" + p;
  for (char& c : w) {
    if (c == '/') c = '\\';
  }
  return w;
}

char separator() {
  return g_options.wine ? '\\' : '/';
}

// Runs the Windows program with exactly this command line.
Outcome sizemod_line(const std::string& line, const std::string& cwd) {
  std::string file = g_scratch + "/.line";
  write_file(file, line);
  return run_process({"/usr/bin/env", "wine", native_path(g_options.launcher),
                      native_path(g_options.tool), native_path(file)},
                     cwd);
}

// The command line that gives args back under the tool's splitting rules.
std::string command_line(const std::vector<std::string>& args) {
  std::string line = "sizemod.exe";
  for (const auto& a : args) {
    bool quote = a.empty() || a.find_first_of(" \t\"") != std::string::npos;
    line += quote ? " \"" : " ";
    for (char c : a) line += c == '"' ? std::string("\\\"") : std::string(1, c);
    if (quote) line += '"';
  }
  return line;
}

// Runs the Windows program with exactly this UTF-16 command line (given in
// UTF-8), as Windows would hand it over from a console; in windows_cwd when
// it is not empty.
Outcome sizemod_wide(const std::string& line, const std::string& cwd,
                     const std::string& windows_cwd = "") {
  std::string file = g_scratch + "/.line";
  write_file(file, line);
  std::vector<std::string> argv{"/usr/bin/env",
                                "wine",
                                native_path(g_options.launcher),
                                "--wide",
                                native_path(g_options.tool),
                                native_path(file)};
  if (!windows_cwd.empty()) argv.push_back(windows_cwd);
  return run_process(argv, cwd);
}

Outcome sizemod(const std::vector<std::string>& args, const std::string& cwd,
                const RunOptions& options = {}) {
  if (g_options.wine) return sizemod_line(command_line(args), cwd);
  std::vector<std::string> argv{g_options.tool};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, cwd, options);
}

// The platform's error code: the POSIX one or the Windows one.
int code(int posix, int windows) {
  return g_options.wine ? windows : posix;
}

// The lookup-failure output for an error code: the platform's own text for
// it, then a line end and "ReturnCode(2):".
std::string lookup_failure(int code) {
  std::string text;
  if (g_options.wine) {
    // FormatMessageA's own answer, from a helper program.
    Outcome helper = run_process(
        {"/usr/bin/env", "wine", native_path(g_options.helper), std::to_string(code)}, g_scratch);
    EXPECT_EQ(helper.exit_code, 0) << "no system text for " << code;
    text = helper.out;
  } else {
    text = strerror(code);
  }
  return "error(" + std::to_string(code) + ")" + crlf(text) + "\r\nReturnCode(2):";
}

void expect_run(const Outcome& run, int code, const std::string& bytes) {
  EXPECT_EQ(run.exit_code, code);
  EXPECT_EQ(run.err, bytes);
  EXPECT_EQ(run.out, "") << "standard output";
}

// --- Command line --------------------------------------------------------

TEST(CommandLine, Faults) {
  CaseDir d;
  d.file("a.dat", 10);
  d.file("b.dat", 10);
  const std::string banner = wire(kBanner);
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{}, banner + wire(kArgumentCount)},
      {{"-1", "-2", "a.dat", "b.dat"}, banner + wire(kArgumentCount)},
      {{"-12a", "a.dat"}, wire(kRecordLength)},
      {{"-+5", "a.dat"}, wire(kRecordLength)},
      {{"-1 2", "a.dat"}, wire(kRecordLength)},
      {{"-\xEF\xBC\x91", "a.dat"}, wire(kRecordLength)},  // a full-width digit, as UTF-8
      {{"a.dat", "b.dat"}, wire(kSecondFileName)},
      {{"a.dat", "-512", "b.dat"}, wire(kSecondFileName)},
      {{"*.dat"}, wire(kWildcard)},
      {{"a.da?"}, wire(kWildcard)},
      {{"-1", "-2", "-3"}, banner + wire(kMissingFileName)},
      {{"-512"}, banner + wire(kMissingFileName)},
      // The first fault ends the run.
      {{"a*", "-x"}, wire(kWildcard)},
      {{"-x", "a*"}, wire(kRecordLength)},
      {{"a.dat", "b*"}, wire(kSecondFileName)},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += "[" + a + "]";
    SCOPED_TRACE(line);
    expect_run(sizemod(c.args, d.path()), 2, c.expected);
  }
}

TEST(CommandLine, CurrentDirectoryCannotBeObtained) {
  CaseDir d;
  // 140 kana: 420 bytes of UTF-8 and 280 of code page 932, both past the
  // 260-byte buffer the current directory is read into.
  std::string kana;
  for (int i = 0; i < 70; ++i) kana += "\u3042";
  d.dir(kana);
  d.dir(kana + "/" + kana);
  std::string deep = d.path() + "/" + kana + "/" + kana;
  std::string file = d.file("a.dat", 1000);
  expect_run(sizemod({"-512", "a.dat"}, deep), 2, wire(kCurrentDirectory));
  // An absolute path needs no current directory.
  expect_run(sizemod({"-500", native_path(file)}, deep), 0, answer("1000", "500", 0));
  // The first file argument is resolved before a second one is refused.
  expect_run(sizemod({"a.dat", "b.dat"}, deep), 2, wire(kCurrentDirectory));
  if (g_options.wine) return;
  // A directory removed while the process stands in it.
  d.dir("gone");
  expect_run(sizemod({"-512", "a.dat"}, d.path() + "/gone", removed_cwd()), 2,
             wire(kCurrentDirectory));
  d.dir("gone");
  expect_run(sizemod({"-500", file}, d.path() + "/gone", removed_cwd()), 0,
             answer("1000", "500", 0));
}

// --- Size check ----------------------------------------------------------

TEST(SizeCheck, Answers) {
  CaseDir d;
  d.file("empty", 0);
  d.file("k1", 1000);
  d.file("k2", 1024);
  d.file("big", 4294967296ULL);
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string size, dividesize;
  } cases[] = {
      {{"empty"}, 0, "0", "0"},
      {{"-", "empty"}, 0, "0", "0"},
      {{"empty", "-0"}, 0, "0", "0"},
      {{"-512", "empty"}, 0, "0", "512"},
      {{"-18446744073709551615", "empty"}, 0, "0", "18446744073709551615"},
      {{"k1"}, 0, "1000", "0"},
      {{"-512", "k1"}, 1, "1000", "512"},
      {{"-500", "k1"}, 0, "1000", "500"},
      {{"-1000", "k1"}, 0, "1000", "1000"},
      {{"-1001", "k1"}, 1, "1000", "1001"},
      {{"-007", "k1"}, 1, "1000", "7"},
      {{"-512", "-1000", "k1"}, 0, "1000", "1000"},
      {{"-18446744073709551615", "k1"}, 1, "1000", "18446744073709551615"},
      {{"-18446744073709551616", "k1"}, 0, "1000", "0"},  // 2^64 wraps to 0
      {{"-18446744073709551617", "k1"}, 0, "1000", "1"},  // and 2^64 + 1 to 1
      {{"-512", "k2"}, 0, "1024", "512"},
      {{"-4096", "big"}, 0, "4294967296", "4096"},
      {{"-4294967295", "big"}, 1, "4294967296", "4294967295"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += "[" + a + "]";
    SCOPED_TRACE(line);
    expect_run(sizemod(c.args, d.path()), c.code, answer(c.size, c.dividesize, c.code));
  }
}

TEST(SizeCheck, Paths) {
  CaseDir d;
  d.dir("sub");
  std::string file = d.file("sub/a.dat", 2048);
  std::string sep(1, separator());
  const std::string divisible = answer("2048", "512", 0);
  // Relative with a directory, absolute, and through "..".
  expect_run(sizemod({"-512", "sub" + sep + "a.dat"}, d.path()), 0, divisible);
  expect_run(sizemod({"-512", native_path(file)}, "/"), 0, divisible);
  expect_run(sizemod({"-1000", ".." + sep + "sub" + sep + "a.dat"}, d.path() + "/sub"), 1,
             answer("2048", "1000", 1));
  if (!g_options.wine) return;
  // Root-relative, and relative to the current directory of drive Z:, are
  // used as they are and reach the file they name.
  std::string rooted = native_path(file).substr(2);
  expect_run(sizemod({"-512", rooted}, d.path()), 0, divisible);
  expect_run(sizemod({"-512", "Z:sub\\a.dat"}, d.path()), 0, divisible);
  expect_run(sizemod({"-512", "z:a.dat"}, d.path() + "/sub"), 0, divisible);
  // A file name whose characters end in the byte 0x5C (code page 932).
  std::string table = "\u8868\u30BD";  // 0x95 0x5C, 0x83 0x5C
  d.file("sub/" + table + ".dat", 1024);
  expect_run(sizemod({"-512", "sub\\" + to_cp932(table) + ".dat"}, d.path()), 0,
             answer("1024", "512", 0));
  expect_run(sizemod({"-512", native_path(d.path()) + "\\sub\\" + to_cp932(table) + ".dat"}, "/"),
             0, answer("1024", "512", 0));
}

TEST(SizeCheck, DirectoryIsLookedUpLikeAFile) {
  CaseDir d;
  d.dir("sub");
  std::string size = "0";
  if (!g_options.wine) {
    struct stat st;
    ASSERT_EQ(stat((d.path() + "/sub").c_str(), &st), 0);
    size = std::to_string(st.st_size);
  }
  expect_run(sizemod({"sub"}, d.path()), 0, answer(size, "0", 0));
}

TEST(SizeCheck, LookupFailures) {
  CaseDir d;
  d.file("a.dat", 10);
  std::string sep(1, separator());
  // A missing file and a missing directory.
  expect_run(sizemod({"-512", "missing.dat"}, d.path()), 2, lookup_failure(code(ENOENT, 2)));
  expect_run(sizemod({"nodir" + sep + "a.dat"}, d.path()), 2, lookup_failure(code(ENOENT, 3)));
  // Names too long for any path: a lookup failure, never a cut name. (A
  // Windows command line holds at most 32,767 characters.)
  const int too_long = code(ENAMETOOLONG, 206);
  for (std::size_t length : {std::size_t{1000}, g_options.wine ? std::size_t{32700} : 100000}) {
    SCOPED_TRACE(length);
    std::string name(length, 'x');
    expect_run(sizemod({name}, d.path()), 2, lookup_failure(too_long));
    expect_run(sizemod({sep + name}, d.path()), 2, lookup_failure(too_long));
  }
}

// "<", ">" and '"' are ordinary name bytes on POSIX. The Windows directory
// search reads them as wildcards, and no Windows name can hold them: there
// the lookup fails as an invalid name and never answers for another file.
TEST(SizeCheck, NamesWithSearchWildcards) {
  CaseDir d;
  d.file("abc.dat", 1000);
  for (const char* name : {"a>c.dat", ">>>.dat", "a<c.dat", "<", "a\"c.dat"}) {
    SCOPED_TRACE(name);
    if (g_options.wine) {
      expect_run(sizemod({"-512", name}, d.path()), 2, lookup_failure(123));
    } else {
      d.file(name, 2048);
      expect_run(sizemod({"-512", name}, d.path()), 0, answer("2048", "512", 0));
    }
  }
  // Also in a directory part, and with "*" and "?" still refused first.
  if (g_options.wine) {
    d.dir("sub");
    d.file("sub/abc.dat", 1000);
    expect_run(sizemod({"-512", "s>b\\abc.dat"}, d.path()), 2, lookup_failure(123));
  }
  expect_run(sizemod({"-512", "a>c*"}, d.path()), 2, wire(kWildcard));
}

TEST(SizeCheck, SymbolicLinks) {
  CaseDir d;
  std::string file = d.file("a.dat", 1536);
  ASSERT_EQ(symlink(file.c_str(), (d.path() + "/link").c_str()), 0);
  ASSERT_EQ(symlink("missing", (d.path() + "/broken").c_str()), 0);
  // A link answers for the file it names; a broken one cannot be looked up.
  expect_run(sizemod({"-512", "link"}, d.path()), 0, answer("1536", "512", 0));
  expect_run(sizemod({"-512", "broken"}, d.path()), 2, lookup_failure(code(ENOENT, 18)));
}

// --- The POSIX program only (main leaves these out under Wine) -----------

// Whatever the error stream is, the exit code is the answer, and no signal
// ends the run.
TEST(Posix, ErrorStreamThatCannotBeWritten) {
  CaseDir d;
  d.file("whole.dat", 2048);
  d.file("part.dat", 2000);
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"-512", "whole.dat"}, 0},
      {{"-512", "part.dat"}, 1},
      {{"-512", "none.dat"}, 2},
      {{}, 2},
  };
  for (ErrorStream err : {ErrorStream::kClosed, ErrorStream::kBrokenPipe, ErrorStream::kFull}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(static_cast<int>(err));
      RunOptions o;
      o.err = err;
      Outcome r = sizemod(c.args, d.path(), o);
      EXPECT_EQ(r.exit_code, c.code);
      EXPECT_EQ(r.out, "");
    }
  }
}

TEST(Posix, SpecialFilesAreAnsweredFromTheirEntry) {
  CaseDir d;
  ASSERT_EQ(mkfifo((d.path() + "/fifo").c_str(), 0644), 0);
  // Opening either would block or read; the run ends at once with size 0.
  expect_run(sizemod({"-512", "fifo"}, d.path()), 0, answer("0", "512", 0));
  expect_run(sizemod({"-512", "/dev/null"}, d.path()), 0, answer("0", "512", 0));
}

TEST(Posix, CurrentDirectoryAtTheBufferLimit) {
  CaseDir d;
  // Directories whose absolute names are 259 bytes (fits the 260-byte
  // buffer with its terminator) and 260 bytes (does not).
  std::string base = d.path() + "/";
  std::string fits = base + std::string(259 - base.size(), 'f');
  std::string over = base + std::string(260 - base.size(), 'o');
  ASSERT_EQ(mkdir(fits.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(over.c_str(), 0755), 0);
  d.file(fits.substr(base.size()) + "/a.dat", 1024);
  expect_run(sizemod({"-512", "a.dat"}, fits), 0, answer("1024", "512", 0));
  expect_run(sizemod({"-512", "a.dat"}, over), 2, wire(kCurrentDirectory));
}

TEST(Posix, EveryByteAfterTheHyphenButADigitIsRefused) {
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
      expect_run(sizemod({option, "a.dat"}, d.path()), 2, wire(kRecordLength));
    }
  }
}

// Builds locale NAME from SOURCE and CHARMAP into the scratch folder, never
// into the system's archive, and returns the folder for LOCPATH; "" when
// localedef could not build it.
std::string private_locale(const char* source, const char* charmap, const std::string& name) {
  std::string dir = g_scratch + "/locales";
  std::system(("mkdir -p '" + dir + "' && localedef -i " + source + " -f " + charmap + " '" + dir +
               "/" + name + "' >/dev/null 2>&1")
                  .c_str());
  return access((dir + "/" + name).c_str(), F_OK) == 0 ? dir : "";
}

// "C:" starts a drive whatever the locale's code set: an argument ending in
// a lone lead byte is used as it stands, never joined behind the current
// directory (here removed, which would show a join).
TEST(Posix, DriveTestIsTheSameInEveryLocale) {
  struct Locale {
    const char *source, *charmap, *name;
  } locales[] = {
      {"ja_JP", "SHIFT_JIS", "ja_JP.SJIS"},
      {"zh_CN", "GBK", "zh_CN.GBK"},
  };
  std::vector<RunOptions> runs{removed_cwd()};
  for (const Locale& l : locales) {
    std::string dir = private_locale(l.source, l.charmap, l.name);
    ASSERT_NE(dir, "") << "localedef failed for " << l.name;
    RunOptions dbcs = removed_cwd();
    // The code page from LC_CTYPE; the system texts stay in English.
    dbcs.env = {"LOCPATH=" + dir, "LC_ALL=", std::string("LC_CTYPE=") + l.name};
    runs.push_back(dbcs);
  }
  for (const RunOptions& o : runs) {
    SCOPED_TRACE(o.env.empty() ? "C" : o.env.back());
    for (const char* arg : {"C:a\x82", "C:a\x82\x50"}) {
      CaseDir d;
      d.dir("gone");
      expect_run(sizemod({arg}, d.path() + "/gone", o), 2, lookup_failure(ENOENT));
    }
  }
}

TEST(Posix, FileGrowingWhileItIsChecked) {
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
    std::string prefix = wire("対象ファイルサイズ ");
    ASSERT_EQ(r.err.rfind(prefix, 0), 0u);
    std::size_t digits_end = r.err.find("bytes", prefix.size());
    ASSERT_NE(digits_end, std::string::npos);
    std::string size = r.err.substr(prefix.size(), digits_end - prefix.size());
    int code = std::stoull(size) % 7 == 0 ? 0 : 1;
    EXPECT_EQ(r.exit_code, code);
    EXPECT_EQ(r.err, answer(size, "7", code));
  }
}

// The system's text for a failed lookup comes in the user's language, as
// the C library gives it there, multibyte bytes and all.
TEST(Posix, SystemTextInTheUsersLanguage) {
  std::string dir = private_locale("ja_JP", "UTF-8", "ja_JP.UTF-8");
  ASSERT_NE(dir, "") << "localedef failed for ja_JP.UTF-8";
  // The expected text: strerror in this process under the same locale.
  setenv("LOCPATH", dir.c_str(), 1);
  ASSERT_NE(std::setlocale(LC_ALL, "ja_JP.UTF-8"), nullptr);
  std::string text = strerror(ENOENT);
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  ASSERT_NE(text, strerror(ENOENT)) << "no Japanese system texts (Debian's libc-l10n)";
  CaseDir d;
  RunOptions japanese;
  japanese.env = {"LOCPATH=" + dir, "LC_ALL=ja_JP.UTF-8"};
  expect_run(sizemod({"-512", "missing.dat"}, d.path(), japanese), 2,
             "error(2)" + crlf(text) + "\r\nReturnCode(2):");
}

TEST(Posix, ShellExampleBranchesOnTheExitCode) {
  CaseDir d;
  d.file("whole.dat", 2048);
  d.file("part.dat", 2000);
  struct Case {
    const char* file;
    int code;
    std::string says;
  } cases[] = {
      {"whole.dat", 0, "whole.dat: whole records\n"},
      {"part.dat", 1, "part.dat: partial record at the end\n"},
      {"none.dat", 2, "none.dat: cannot check\n"},
  };
  RunOptions o;
  o.env = {"SIZEMOD=" + g_options.tool};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Outcome r = run_process({"/bin/sh", g_options.shell, c.file}, d.path(), o);
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(r.out, c.says);
  }
}

// The target is looked up, never opened, on the success and failure paths.
TEST(Posix, TheFileIsNeverOpened) {
  CaseDir d;
  d.file("target.dat", 1024);
  // A sanitizer build's leak check cannot run under ptrace; it is not what
  // this test is about.
  RunOptions traced;
  traced.env = {"ASAN_OPTIONS=detect_leaks=0"};
  for (const char* name : {"target.dat", "missing.dat"}) {
    SCOPED_TRACE(name);
    std::string log = d.path() + "/strace.log";
    Outcome r = run_process(
        {"/usr/bin/env", "strace", "-f", "-qq", "-o", log, "-e",
         "trace=open,openat,openat2,creat,truncate,execve", g_options.tool, "-512", name},
        d.path(), traced);
    EXPECT_EQ(r.exit_code, std::string(name) == "target.dat" ? 0 : 2);
    std::string calls = read_file(log);
    ASSERT_NE(calls.find("execve"), std::string::npos) << "strace did not trace the run";
    std::istringstream lines(calls);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("execve") != std::string::npos) continue;
      EXPECT_EQ(line.find(name), std::string::npos) << line;
    }
  }
}

// --- The Windows program only (main leaves these out for POSIX) ----------

// Exact command lines, split by the tool's own rules.
TEST(Windows, CommandLineSplitting) {
  CaseDir d;
  d.dir("my dir");
  d.file("my dir/a b.dat", 1000);
  d.file("q\"x.dat", 1024);  // a double quote is a valid Unix name character
  d.file("ab.dat", 2048);
  const std::string k1000 = answer("1000", "500", 0), k1024 = answer("1024", "512", 0),
                    k2048 = answer("2048", "512", 0);
  struct Case {
    std::string line;
    int code;
    std::string expected;
  } cases[] = {
      {"sizemod.exe -500 \"my dir\\a b.dat\"", 0, k1000},
      {"\"C:\\some dir\\sizemod.exe\" -500 \"my dir\\a b.dat\"", 0, k1000},
      {"sizemod.exe -500 my\" \"dir\\a\" \"b.dat", 0, k1000},  // stretches join with text
      {"sizemod.exe\t -500 \t \"my dir\\a b.dat\"  ", 0, k1000},
      // \" outside quotes and inside is a literal quote; the name that holds
      // it is no Windows file name.
      {"sizemod.exe -512 q\\\"x.dat", 2, lookup_failure(123)},
      {"sizemod.exe -512 \"q\\\"x.dat\"", 2, lookup_failure(123)},
      {"sizemod.exe -512 \"ab.dat", 0, k2048},  // an unclosed stretch
      {"sizemod.exe -512 a\"\"b.dat", 0, k2048},
      {"sizemod.exe -512 \"\"", 2, lookup_failure(2)},  // "" is an empty name
      {"sizemod.exe -512 \"\" ab.dat", 2, wire(kSecondFileName)},
      {"sizemod.exe \"-5 12\" ab.dat", 2, wire(kRecordLength)},
      {"sizemod.exe -512 \"a*\" -x", 2, wire(kWildcard)},
      {"sizemod.exe", 2, wire(kBanner) + wire(kArgumentCount)},
      {"sizemod.exe -1 -2 -3 ab.dat", 2, wire(kBanner) + wire(kArgumentCount)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    expect_run(sizemod_line(c.line, d.path()), c.code, c.expected);
  }
  // Two backslashes stay two: with one, "\tmp\..." would be the file under
  // the root; with both it names a network share, which is not there.
  std::string rooted = native_path(d.path()).substr(2) + "\\ab.dat";
  expect_run(sizemod_line("sizemod.exe -512 " + rooted, d.path()), 0, k2048);
  Outcome unc = sizemod_line("sizemod.exe -512 \\" + rooted, d.path());
  EXPECT_EQ(unc.exit_code, 2);
  EXPECT_EQ(unc.err.rfind("error(", 0), 0u) << unc.err;
}

TEST(Windows, DoubleByteCharactersOnTheCommandLine) {
  CaseDir d;
  // A character whose second byte is a backslash (0x95 0x5C).
  std::string table = "\u8868";
  d.dir(table);
  d.file(table + "/" + table + ".dat", 1024);
  std::string name = to_cp932(table);
  const std::string k1024 = answer("1024", "512", 0);
  // 0x5C then a quote: still the closing quote, not a literal one.
  expect_run(sizemod_line("sizemod.exe -512 \"" + name + "\\" + name + ".dat\"", d.path()), 0,
             k1024);
  expect_run(sizemod_line("sizemod.exe \"" + name + "\" -512", d.path()), 0, answer("0", "512", 0));
  // A backslash pair after such a character stays two bytes.
  expect_run(sizemod_line("sizemod.exe -512 " + name + "\\\\" + name + ".dat", d.path()), 0, k1024);
}

// A program name that ends in a double-byte character right before its
// closing quote (here one whose second byte is 0x5C): the quote still ends
// the name.
TEST(Windows, QuotedProgramNameEndingInADoubleByteCharacter) {
  CaseDir d;
  d.file("a.dat", 2048);
  std::string name = "\"C:\\" + to_cp932("\u30C4\u30FC\u30EB\\\u8868") + "\" -512 a.dat";
  expect_run(sizemod_line(name, d.path()), 0, answer("2048", "512", 0));
}

// Windows' limit for ANSI paths is 260 characters, not bytes: an absolute
// path whose byte 260 falls inside a double-byte character is used as it
// stands and found.
TEST(Windows, AbsolutePathPast260Bytes) {
  CaseDir d;
  std::string prefix = native_path(d.path()) + "\\";
  // The first directory starts with one "x" when that puts a lead byte at
  // byte 260 (index 259); every character after it is two bytes.
  std::string unix_path = d.path(), windows_path = prefix;
  std::string pad = (259 - prefix.size()) % 2 == 0 ? "" : "x";
  std::string kana;
  for (int i = 0; i < 40; ++i) kana += "\u30AB";
  for (int k = 0; k < 4; ++k) {
    std::string part = (k == 0 ? pad : "") + kana;
    unix_path += "/" + part;
    windows_path += (k == 0 ? "" : "\\") + to_cp932(part);
    ASSERT_EQ(mkdir(unix_path.c_str(), 0755), 0);
  }
  write_file(unix_path + "/f.dat", std::string(1024, 'f'));
  windows_path += "\\f.dat";
  ASSERT_GT(windows_path.size(), 300u);
  ASSERT_TRUE(static_cast<unsigned char>(windows_path[259]) >= 0x81) << windows_path.size();
  expect_run(sizemod({"-512", windows_path}, d.path()), 0, answer("1024", "512", 0));
  // And the same path from another current directory.
  expect_run(sizemod({"-512", windows_path}, "/"), 0, answer("1024", "512", 0));
}

TEST(Windows, VersionResource) {
  Outcome r = run_process(
      {"/usr/bin/env", "wine", native_path(g_options.version), native_path(g_options.tool)},
      g_scratch);
  EXPECT_EQ(r.exit_code, 0);
  // The helper prints through the C runtime, whose text mode ends lines in CR LF.
  EXPECT_EQ(r.out,
            "FixedFileVersion=1.0.0.0\r\n"
            "FixedProductVersion=1.0.0.0\r\n"
            "FileDescription=Tells whether a file's size is a whole multiple of a record size\r\n"
            "FileVersion=1.0\r\n"
            "OriginalFilename=sizemod.exe\r\n"
            "ProductName=sizemod\r\n"
            "ProductVersion=1.0\r\n");
}

// Wine does not act on a manifest, so its elements are read back from the
// built program.
TEST(Windows, Manifest) {
  Outcome r = run_process(
      {"/usr/bin/env", "wine", native_path(g_options.manifest), native_path(g_options.tool)},
      g_scratch);
  ASSERT_EQ(r.exit_code, 0) << "no single manifest resource";
  const std::string& m = r.out;
  for (const char* element : {
           "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
           "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",  // Windows 7
           "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>",  // 8
           "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>",  // 8.1
           "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // 10 and 11
           "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
           "</longPathAware>",
       }) {
    EXPECT_NE(m.find(element), std::string::npos) << element;
  }
  // The tool works in the system's ANSI code page, never one of its own.
  EXPECT_EQ(m.find("activeCodePage"), std::string::npos);
}

TEST(Windows, BatchFileBranchesOnTheExitCode) {
  CaseDir d;
  d.file("whole.dat", 2048);
  d.file("part.dat", 2000);
  std::string script = read_file(g_options.batch);
  ASSERT_FALSE(script.empty()) << g_options.batch;
  write_file(d.path() + "/check.bat", crlf(script));
  setenv("SIZEMOD", native_path(g_options.tool).c_str(), 1);
  struct Case {
    const char* file;
    std::string says;
  } cases[] = {
      {"whole.dat", "whole.dat: whole records"},
      {"part.dat", "part.dat: partial record at the end"},
      {"none.dat", "none.dat: cannot check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Outcome o = run_process({"/usr/bin/env", "wine", "cmd", "/c", "check.bat", c.file}, d.path());
    EXPECT_NE(o.out.find(c.says), std::string::npos) << o.out;
  }
}

// --- The Windows program, run in code page 932 and in 1252 ----------------

// Characters the ANSI code page lacks never reach the tool as look-alikes:
// each row has a twin fixture that a best-fit conversion would name, of
// another size; the tool must never answer for it.
TEST(Wide, NoBestFitConversion) {
  const bool japanese = g_options.codepage == 932;
  CaseDir d;
  d.file("caf\u00E9.dat", 1024);
  d.file("cafe.dat", 1000);
  d.file("a\u00A5b.dat", 1536);
  d.dir("a");
  d.file("a/b.dat", 1000);
  d.file("r\uFF02 -1", 1024);
  d.file("r", 1000);
  d.file("\u8868.dat", 2048);
  for (const char* dir : {"caf\u00E9", "cafe", "\u8868"}) d.dir(dir);
  d.file("caf\u00E9/x.dat", 1000);
  d.file("cafe/x.dat", 1024);
  d.file("\u8868/x.dat", 1000);
  const std::string wildcard = wire(kWildcard), record = wire(kRecordLength),
                    directory = wire(kCurrentDirectory);
  struct Case {
    std::string line;  // UTF-8
    std::string cwd;   // under the case's directory; "" for the directory itself
    int code_932;
    std::string expected_932;
    int code_1252;
    std::string expected_1252;
  } cases[] = {
      // "é" is not in code page 932; "cafe.dat" must not answer for it.
      {"sizemod.exe -512 \"caf\u00E9.dat\"", "", 2, wildcard, 0, answer("1024", "512", 0)},
      // "¥" is not a backslash: "a\b.dat" must not answer for it.
      {"sizemod.exe -512 a\u00A5b.dat", "", 2, wildcard, 0, answer("1536", "512", 0)},
      // A full-width quote must not close the stretch and let "-1" through.
      {"sizemod.exe -512 \"r\uFF02 -1\"", "", 0, answer("1024", "512", 0), 2, wildcard},
      // Full-width digits are no digits.
      {"sizemod.exe -\uFF15\uFF11\uFF12 r", "", 2, record, 2, record},
      {"sizemod.exe \"-\uFF15\uFF11\uFF12\" r", "", 2, record, 2, record},
      // Names the code page can spell still work.
      {"sizemod.exe -512 \u8868.dat", "", 0, answer("2048", "512", 0), 2, wildcard},
      {"sizemod.exe -500 x.dat", "cafe", 1, answer("1024", "500", 1), 1, answer("1024", "500", 1)},
      // A current directory the code page cannot spell cannot be had; an
      // absolute name needs none.
      {"sizemod.exe -500 x.dat", "caf\u00E9", 2, directory, 0, answer("1000", "500", 0)},
      {"sizemod.exe -500 x.dat", "\u8868", 0, answer("1000", "500", 0), 2, directory},
      {"sizemod.exe -512 " + native_path(d.path()) + "\\cafe.dat", "caf\u00E9", 1,
       answer("1000", "512", 1), 1, answer("1000", "512", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " in " + (c.cwd.empty() ? "." : c.cwd));
    std::string windows_cwd = native_path(c.cwd.empty() ? d.path() : d.path() + "/" + c.cwd);
    Outcome r = sizemod_wide(c.line, d.path(), windows_cwd);
    if (japanese) {
      expect_run(r, c.code_932, c.expected_932);
    } else {
      expect_run(r, c.code_1252, c.expected_1252);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto take = [&](const char* key, std::string* to) {
      std::string k = std::string(key) + "=";
      if (a.rfind(k, 0) != 0) return;
      *to = a.substr(k.size());
      if (char* full = realpath(to->c_str(), nullptr)) {
        *to = full;
        free(full);
      }
    };
    take("--tool", &g_options.tool);
    take("--launcher", &g_options.launcher);
    take("--helper", &g_options.helper);
    take("--batch", &g_options.batch);
    take("--shell", &g_options.shell);
    take("--version-info", &g_options.version);
    take("--manifest", &g_options.manifest);
    if (a.rfind("--codepage=", 0) == 0) g_options.codepage = std::atoi(a.c_str() + 11);
    if (a == "--wine") g_options.wine = true;
  }
  if (g_options.tool.empty() ||
      (g_options.wine &&
       (g_options.launcher.empty() || g_options.helper.empty() || g_options.batch.empty()))) {
    fprintf(stderr,
            "usage: e2e_test --tool=PATH\n"
            "       e2e_test --wine --tool=EXE --launcher=EXE --helper=EXE --batch=BAT\n");
    return 2;
  }
  std::string tmpl = "/tmp/sizemod-e2e.XXXXXX";
  g_scratch = mkdtemp(tmpl.data());
  // The POSIX program's system texts in English, as strerror gives them here;
  // under Wine the locale chooses the ANSI code page and stays as set.
  if (testing::GTEST_FLAG(filter) == "*") {
    testing::GTEST_FLAG(filter) = !g_options.wine             ? "-Windows.*:Wide.*"
                                  : g_options.codepage == 932 ? "-Posix.*"
                                                              : "Wide.*";
  }
  if (!g_options.wine) setenv("LC_ALL", "C", 1);
  int rc = RUN_ALL_TESTS();
  std::system(("rm -rf '" + g_scratch + "'").c_str());
  return rc;
}
