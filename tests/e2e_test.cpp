// End to end: runs the built program in fresh temporary directories and
// compares its exit code and every byte of its error output; standard output
// must stay empty. The expected texts are written here in UTF-8 and turned
// into code page 932 with iconv, so they do not come from the tool.
//
//   e2e_test --tool=PATH      the POSIX program
//   e2e_test --tool=PATH.exe --wine --launcher=L.exe --helper=H.exe
//                             the Windows program under Wine
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Options {
  std::string tool;
  bool wine = false;
  std::string launcher;  // starts the tool with an exact command line read from a file
  std::string helper;    // prints FormatMessageA's text for an error code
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

// What the error output carries for a text: CP932, every LF as CR LF.
std::string wire(const std::string& utf8) {
  std::string out;
  for (char c : to_cp932(utf8)) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string size_line(const std::string& size, const std::string& dividesize) {
  return wire("対象ファイルサイズ " + size + "bytes/レコードサイズ " + dividesize + "bytes\n");
}
std::string result_line(int code) { return wire("ReturnCode(" + std::to_string(code) + ")\n"); }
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

[[maybe_unused]] void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Runs argv (program name first) with the given working directory; when
// remove_cwd, the directory is removed after the child has entered it.
Outcome run_process(const std::vector<std::string>& argv, const std::string& cwd,
                const std::string& scratch, bool remove_cwd = false) {
  std::string out_path = scratch + "/.out", err_path = scratch + "/.err";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (remove_cwd && rmdir(cwd.c_str()) != 0) _exit(126);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return r;
}

std::string g_scratch;  // holds every case's directory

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

char separator() { return g_options.wine ? '\\' : '/'; }

Outcome sizemod(const std::vector<std::string>& args, const std::string& cwd, bool remove_cwd = false) {
  std::vector<std::string> argv{g_options.tool};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, cwd, g_scratch, remove_cwd);
}

// The lookup-failure output for an error code: the platform's own text for
// it, then a line end and "ReturnCode(2):".
std::string lookup_failure(int code) {
  std::string text = strerror(code);
  std::string out = "error(" + std::to_string(code) + ")";
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out + "\r\nReturnCode(2):";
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

TEST(CommandLine, CurrentDirectoryGone) {
  CaseDir d;
  d.dir("gone");
  std::string file = d.file("a.dat", 1000);
  expect_run(sizemod({"-512", "a.dat"}, d.path() + "/gone", true), 2, wire(kCurrentDirectory));
  d.dir("gone");
  // An absolute path needs no current directory.
  expect_run(sizemod({"-500", native_path(file)}, d.path() + "/gone", true), 0,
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
      {{"-18446744073709551616", "k1"}, 0, "1000", "0"},   // 2^64 wraps to 0
      {{"-18446744073709551617", "k1"}, 0, "1000", "1"},   // and 2^64 + 1 to 1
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
  // Relative with a directory, absolute, and through "..".
  expect_run(sizemod({"-512", "sub" + sep + "a.dat"}, d.path()), 0, answer("2048", "512", 0));
  expect_run(sizemod({"-512", native_path(file)}, "/"), 0, answer("2048", "512", 0));
  expect_run(sizemod({"-1000", ".." + sep + "sub" + sep + "a.dat"}, d.path() + "/sub"), 1,
             answer("2048", "1000", 1));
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
  expect_run(sizemod({"-512", "missing.dat"}, d.path()), 2, lookup_failure(ENOENT));
  expect_run(sizemod({"nodir" + sep + "a.dat"}, d.path()), 2, lookup_failure(ENOENT));
  // A name too long for any path: a lookup failure, not a cut name.
  std::string long_name(100000, 'x');
  expect_run(sizemod({long_name}, d.path()), 2, lookup_failure(ENAMETOOLONG));
  expect_run(sizemod({"/" + long_name}, d.path()), 2, lookup_failure(ENAMETOOLONG));
}

TEST(SizeCheck, SymbolicLinks) {
  CaseDir d;
  std::string file = d.file("a.dat", 1536);
  ASSERT_EQ(symlink(file.c_str(), (d.path() + "/link").c_str()), 0);
  ASSERT_EQ(symlink("missing", (d.path() + "/broken").c_str()), 0);
  // A link answers for the file it names; a broken one cannot be looked up.
  expect_run(sizemod({"-512", "link"}, d.path()), 0, answer("1536", "512", 0));
  expect_run(sizemod({"-512", "broken"}, d.path()), 2, lookup_failure(ENOENT));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* key) {
      std::string k = std::string(key) + "=";
      return a.rfind(k, 0) == 0 ? a.substr(k.size()) : std::string();
    };
    if (a.rfind("--tool=", 0) == 0) g_options.tool = value("--tool");
    if (a == "--wine") g_options.wine = true;
    if (a.rfind("--launcher=", 0) == 0) g_options.launcher = value("--launcher");
    if (a.rfind("--helper=", 0) == 0) g_options.helper = value("--helper");
  }
  if (g_options.tool.empty()) {
    fprintf(stderr, "usage: e2e_test --tool=PATH [--wine --launcher=PATH --helper=PATH]\n");
    return 2;
  }
  if (char* full = realpath(g_options.tool.c_str(), nullptr)) {
    g_options.tool = full;
    free(full);
  }
  std::string tmpl = "/tmp/sizemod-e2e.XXXXXX";
  g_scratch = mkdtemp(tmpl.data());
  // The C library's texts in English, as the expected ones are.
  setenv("LC_ALL", "C", 1);
  int rc = RUN_ALL_TESTS();
  std::system(("rm -rf '" + g_scratch + "'").c_str());
  return rc;
}
