#include "harness.h"

#include <elf.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#ifndef SIZEMOD_E2E_WINE
#error "the build says which program this harness runs"
#endif

namespace e2e {

Options g_options;
std::string g_scratch;
std::string to_euc_jp(const std::string& utf8) {
  return convert(utf8, "UTF-8", "EUC-JP-MS");
}

std::string to_cp932(const std::string& utf8) {
  return convert(utf8, "UTF-8", "CP932");
}

std::string to_utf16le(const std::string& utf8) {
  return convert(utf8, "UTF-8", "UTF-16LE");
}

std::string to_cp932_crlf(const std::string& utf8) {
  return crlf(to_cp932(utf8));
}

std::string size_line(const std::string& size, const std::string& dividesize) {
  return to_cp932_crlf("対象ファイルサイズ " + size + "bytes/レコードサイズ " + dividesize +
                       "bytes\n");
}
std::string result_line(int code) {
  return to_cp932_crlf("ReturnCode(" + std::to_string(code) + ")\n");
}
std::string answer(const std::string& size, const std::string& dividesize, int code) {
  return size_line(size, dividesize) + result_line(code);
}

// --- Running the tool ----------------------------------------------------

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  if (!out) fail_call("writing " + path);
}

void fail_call(const std::string& call) {
  throw std::runtime_error(call + ": " + strerror(errno));
}

int open_or_fail(const std::string& path, int flags, mode_t mode) {
  const int fd = open(path.c_str(), flags, mode);
  if (fd < 0) fail_call("open " + path);
  return fd;
}

void remove_tree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) ADD_FAILURE() << "removing " << path << ": " << error.message();
}

RunOptions removed_cwd() {
  RunOptions o;
  o.remove_cwd = true;
  return o;
}

// --- Child processes: every one ends with its test -----------------------

void bound_child(pid_t parent) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(125);  // the test ended before the prctl
  struct rlimit files = {kChildFileBytes, kChildFileBytes};
  setrlimit(RLIMIT_FSIZE, &files);
}

Child::Child(pid_t pid) : pid_(pid) {
  if (pid_ < 0) fail_call("fork");
  if (pid_ > 0) setpgid(pid_, pid_);  // also here: no race with the child's own call
}

Child::~Child() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGKILL);
  if (!reaped_) waitpid(pid_, nullptr, 0);
}

int Child::wait() {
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

// Under load, Wine's Unix side now and then ends a process that has already
// ended for Windows (its exit code recorded) with glibc's loader complaining
// that the libraries changed while it unloaded them:
//   Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion ...
// It comes after all that the program wrote and from none of its code;
// Windows never writes it. That one line is taken off the end of a Wine
// run's error output, and said on the test's own.
void drop_wine_exit_complaint(std::string* err) {
  const std::string mark = "Inconsistency detected by ld.so: dl-fini.c: ";
  std::size_t at = err->rfind(mark);
  if (at == std::string::npos || err->find('\n', at) != err->size() - 1) return;
  std::fprintf(stderr, "note: Wine's loader ended a run with: %s", err->c_str() + at);
  err->erase(at);
}

Outcome run_process(const std::vector<std::string>& argv, const std::string& cwd,
                    const RunOptions& options) {
  std::string out_path = g_scratch + "/.out", err_path = g_scratch + "/.err";
  int pipe_fds[2] = {-1, -1};
  if (options.err == ErrorStream::kBrokenPipe) {
    EXPECT_EQ(pipe(pipe_fds), 0);
    close(pipe_fds[0]);  // the reader is gone before the first write
    pipe_fds[0] = -1;
  }
  constexpr int kFreeBytes = 200;
  int filled = 0;
  if (options.err == ErrorStream::kNearlyFullPipe) {
    EXPECT_EQ(pipe2(pipe_fds, O_NONBLOCK), 0);
    const int capacity = fcntl(pipe_fds[1], F_GETPIPE_SZ);
    const std::string filler(static_cast<std::size_t>(capacity - kFreeBytes), 'x');
    filled = static_cast<int>(write(pipe_fds[1], filler.data(), filler.size()));
    EXPECT_EQ(filled, capacity - kFreeBytes);
  }
  // The child's streams are opened here, where a failure fails the test.
  const Descriptor out(open_or_fail(out_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  const Descriptor err(open_or_fail(err_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  const Descriptor full(
      options.err == ErrorStream::kFull ? open_or_fail("/dev/full", O_WRONLY | O_CLOEXEC, 0) : -1);
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    bound_child(parent);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (options.remove_cwd && rmdir(cwd.c_str()) != 0) _exit(126);
    for (const auto& e : options.env) putenv(const_cast<char*>(e.c_str()));
    if (options.file_size_limit != 0) {
      struct rlimit files = {options.file_size_limit, options.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &files);
    }
    dup2(out.get(), 1);
    switch (options.err) {
      case ErrorStream::kFile:
        dup2(err.get(), 2);
        break;
      case ErrorStream::kClosed:
        close(2);
        break;
      case ErrorStream::kBrokenPipe:
      case ErrorStream::kNearlyFullPipe:
        dup2(pipe_fds[1], 2);
        break;
      case ErrorStream::kFull:
        dup2(full.get(), 2);
        break;
    }
    signal(SIGPIPE, SIG_DFL);  // as a shell would start the tool, whatever ran the tests
    signal(SIGXFSZ, SIG_DFL);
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
  if (pipe_fds[0] >= 0) {
    // What came after the filler, read without blocking: the child and all
    // it started have ended.
    std::string got;
    char chunk[4096];
    for (ssize_t n; (n = read(pipe_fds[0], chunk, sizeof chunk)) > 0;) got.append(chunk, n);
    close(pipe_fds[0]);
    EXPECT_GE(got.size(), static_cast<std::size_t>(filled));
    r.err = got.substr(std::min(got.size(), static_cast<std::size_t>(filled)));
  }
  if (g_options.wine) drop_wine_exit_complaint(&r.err);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return r;
}

CaseDir::CaseDir() {
  std::string tmpl = g_scratch + "/case.XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) fail_call("mkdtemp " + tmpl);
  path_ = tmpl;
}

CaseDir::~CaseDir() {
  remove_tree(path_);
}

std::string CaseDir::file(const std::string& name, std::size_t size) const {
  std::string p = path_ + "/" + name;
  const Descriptor fd(open_or_fail(p, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  EXPECT_EQ(ftruncate(fd.get(), static_cast<off_t>(size)), 0) << p << ": " << strerror(errno);
  return p;
}

void CaseDir::dir(const std::string& name) const {
  const std::string p = path_ + "/" + name;
  if (mkdir(p.c_str(), 0755) != 0) fail_call("mkdir " + p);
}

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

Outcome sizemod_line(const std::string& line, const std::string& cwd) {
  std::string file = g_scratch + "/.line";
  write_file(file, line);
  return run_process({"/usr/bin/env", "wine", native_path(g_options.launcher),
                      native_path(g_options.tool), native_path(file)},
                     cwd);
}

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

Outcome sizemod_wide(const std::string& line, const std::string& cwd,
                     const std::string& windows_cwd) {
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

bool emulated() {
  return !g_options.emulator.empty();
}

std::vector<std::string> program_argv(const std::string& program) {
  std::vector<std::string> argv;
  std::istringstream words(g_options.emulator);
  for (std::string word; words >> word;) argv.push_back(word);
  if (!argv.empty() && argv[0].find('/') == std::string::npos)
    argv.insert(argv.begin(), "/usr/bin/env");
  argv.push_back(program);
  return argv;
}

std::string tool_file() {
  if (!emulated()) return g_options.tool;
  const std::string script = g_scratch + "/emulated-tool";
  std::string text = "#!/bin/sh\nexec";
  for (const std::string& word : program_argv(g_options.tool)) text += " '" + word + "'";
  write_file(script, text + " \"$@\"\n");
  chmod(script.c_str(), 0755);
  return script;
}

Outcome sizemod_in_mount_namespace(const std::string& script, const std::string& dir,
                                   const std::string& cwd) {
  std::vector<std::string> argv{
      "/usr/bin/env", "unshare", "-m", "--propagation", "private", "/bin/sh", "-c", script, dir};
  for (const std::string& word : program_argv(g_options.tool)) argv.push_back(word);
  return run_process(argv, cwd);
}

OtherUser::OtherUser(const CaseDir& d) : other_(geteuid() == 0), tool_(d.path() + "/sizemod") {
  // That user must reach the case's folder, but need read nothing on the
  // way there.
  if (other_) {
    EXPECT_EQ(chmod(g_scratch.c_str(), 0711), 0) << strerror(errno);
    EXPECT_EQ(chmod(d.path().c_str(), 0711), 0) << strerror(errno);
  }
  write_file(tool_, read_file(g_options.tool));
  EXPECT_EQ(chmod(tool_.c_str(), 0755), 0) << strerror(errno);
  const std::string counters = d.path() + "/counters";
  EXPECT_EQ(mkdir(counters.c_str(), 0777), 0) << strerror(errno);
  EXPECT_EQ(chmod(counters.c_str(), 0777), 0) << strerror(errno);  // whatever the umask
  options_.env = {"GCOV_PREFIX=" + counters};
}

std::vector<std::string> OtherUser::argv(const std::vector<std::string>& command) const {
  std::vector<std::string> argv;
  if (other_) {
    const std::string id = std::to_string(kOtherUser);
    argv = {"/usr/bin/env", "setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
  }
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

bool no_mount_namespace(const Outcome& r) {
  return r.exit_code == 1 && r.err.find("unshare") != std::string::npos;
}

Outcome sizemod(const std::vector<std::string>& args, const std::string& cwd,
                const RunOptions& options) {
  if (g_options.wine) return sizemod_line(command_line(args), cwd);
  std::vector<std::string> argv = program_argv(g_options.tool);
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, cwd, options);
}

Traced sizemod_traced(const std::vector<std::string>& strace_options,
                      const std::vector<std::string>& args, const std::string& cwd,
                      RunOptions options) {
  const std::string log = g_scratch + "/.strace";
  std::vector<std::string> argv{"/usr/bin/env", "strace", "-f", "-qq", "-o", log};
  argv.insert(argv.end(), strace_options.begin(), strace_options.end());
  // The settings go to the program alone (-E): strace is a program of its
  // own, which one of them (a converter module to load) could stop.
  options.env.push_back("ASAN_OPTIONS=detect_leaks=0");
  for (const std::string& setting : options.env) argv.insert(argv.end(), {"-E", setting});
  options.env.clear();
  argv.push_back(g_options.tool);
  argv.insert(argv.end(), args.begin(), args.end());
  Traced traced{run_process(argv, cwd, options), read_file(log)};
  unlink(log.c_str());
  EXPECT_NE(traced.calls.find("execve"), std::string::npos) << "strace traced nothing";
  return traced;
}

int native_error(int posix, int windows) {
  return g_options.wine ? windows : posix;
}

std::string lookup_failure(int code) {
  std::string text;
  if (g_options.wine) {
    text = windows_system_text(code);
  } else {
    text = strerror(code);
  }
  return "error(" + std::to_string(code) + ")" + crlf(text) + "\r\nReturnCode(2):";
}

std::string windows_system_text(int code, const std::vector<std::string>& env) {
  RunOptions options;
  options.env = env;
  Outcome helper =
      run_process({"/usr/bin/env", "wine", native_path(g_options.helper), std::to_string(code)},
                  g_scratch, options);
  EXPECT_EQ(helper.exit_code, 0) << "no system text for " << code;
  return helper.out;
}

const char* ansi_code_page() {
  return g_options.codepage == "932" ? "CP932" : "CP1252";
}

std::string system_text_utf8(int code, const char* code_page, const std::vector<std::string>& env) {
  std::string text = convert(windows_system_text(code, env), code_page, "UTF-8");
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
    text.resize(text.size() - 2);
  return text;
}

namespace {

// A stream as a person reads it, after the encoding it was read in: the
// first of UTF-8, code page 932 and EUC-JP that takes all of it, or none
// (bytes). CR and LF are shown as \r and \n, a line of its own after each
// LF; any other control byte, and any byte no encoding took, as \xNN.
std::string readable(const std::string& bytes) {
  if (bytes.empty()) return "(nothing)";
  const char* encoding = "bytes";
  std::string text = bytes;
  for (const char* e : {"UTF-8", "CP932", "EUC-JP"}) {
    if (std::optional<std::string> t = test_support::try_convert(bytes, e, "UTF-8")) {
      encoding = e;
      text = *t;
      break;
    }
  }
  const bool decoded = std::strcmp(encoding, "bytes") != 0;
  std::string out = std::string("(") + encoding + ")\n      ";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n\n      ";
    } else if (byte < 0x20 || byte == 0x7F || (!decoded && byte >= 0x80)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  const std::string indent = "\n      ";
  if (out.size() > indent.size() &&
      out.compare(out.size() - indent.size(), indent.size(), indent) == 0)
    out.resize(out.size() - indent.size());
  return out;
}

// Up to 16 bytes from at, in hex.
std::string hex_from(const std::string& bytes, std::size_t at) {
  if (at >= bytes.size()) return "(ends before it)";
  std::string out;
  for (std::size_t i = at; i < bytes.size() && i < at + 16; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(bytes[i]));
    out += hex;
  }
  if (bytes.size() > at + 16) out += "...";
  return out;
}

}  // namespace

testing::AssertionResult same_stream(const char* actual_expression, const char*,
                                     const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return testing::AssertionFailure()
         << actual_expression << " is not the bytes expected: they differ from byte " << at
         << " on (" << actual.size() << " bytes, expected " << expected.size() << ")\n"
         << "  expected " << readable(expected) << "\n"
         << "  actual   " << readable(actual) << "\n"
         << "  from byte " << at << ":\n"
         << "    expected " << hex_from(expected, at) << "\n"
         << "    actual   " << hex_from(actual, at);
}

void expect_run(const Outcome& run, int code, const std::string& bytes) {
  EXPECT_EQ(run.exit_code, code);
  EXPECT_PRED_FORMAT2(same_stream, run.err, bytes);
  EXPECT_EQ(run.out, "") << "standard output";
}

std::vector<std::string> posix_shift_jis_env() {
  const std::string none = g_scratch + "/no-locales";
  mkdir(none.c_str(), 0755);  // empty, and there already after the first call
  return {"LC_ALL=ja_JP.SJIS", "LOCPATH=" + none};
}

namespace {

// Whether the POSIX program under test is big-endian, as its ELF header
// says; a Windows program or none is taken as of this machine's order.
bool tool_is_big_endian() {
  char ident[EI_NIDENT] = {};
  const int fd = open(g_options.tool.c_str(), O_RDONLY);
  const bool read_whole = fd >= 0 && read(fd, ident, sizeof ident) == EI_NIDENT;
  if (fd >= 0) close(fd);
  if (!read_whole || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
    return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
  return ident[EI_DATA] == ELFDATA2MSB;
}

bool tool_order_differs() {
  static const bool differs = tool_is_big_endian() != (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__);
  return differs;
}

bool build_locale(const std::string& dir, const char* order, const char* source,
                  const char* charmap, const std::string& name) {
  std::system(("mkdir -p '" + dir + "' && localedef " + order + " -i " + source + " -f " + charmap +
               " '" + dir + "/" + name + "' >/dev/null 2>&1")
                  .c_str());
  return access((dir + "/" + name).c_str(), F_OK) == 0;
}

}  // namespace

std::string private_locale(const char* source, const char* charmap, const std::string& name) {
  const std::string dir = g_scratch + "/locales";
  if (!build_locale(dir, locale_byte_order(), source, charmap, name)) return "";
  if (tool_order_differs() && !build_locale(host_locales(dir), "", source, charmap, name))
    return "";
  return dir;
}

const char* locale_byte_order() {
  return tool_is_big_endian() ? "--big-endian" : "--little-endian";
}

std::string host_locales(const std::string& folder) {
  return tool_order_differs() ? folder + "-host" : folder;
}

// --- The harness's options ------------------------------------------------

namespace {

// Which of the two programs reads an option.
enum Program : unsigned { kPosix = 1, kWindows = 2, kBoth = kPosix | kWindows };

// Every option, once: the parsing, the check for missing ones and the usage
// all read this table.
struct OptionRow {
  const char* flag;   // given as FLAG=VALUE
  const char* value;  // what the usage shows for the value
  unsigned needed_by;
  std::string Options::*field;
  bool path;  // made absolute, so that it holds in any directory
};
const OptionRow kOptionRows[] = {
    {"--tool", "PROGRAM", kBoth, &Options::tool, true},
    {"--shell", "SH", kPosix, &Options::shell, true},
    {"--launcher", "EXE", kWindows, &Options::launcher, true},
    {"--helper", "EXE", kWindows, &Options::helper, true},
    {"--batch", "BAT", kWindows, &Options::batch, true},
    {"--version-info", "EXE", kWindows, &Options::version_info, true},
    {"--manifest", "EXE", kWindows, &Options::manifest, true},
    {"--terminal", "PY", kWindows, &Options::terminal, true},
    {"--version", "V", kWindows, &Options::version, false},
    {"--version-quad", "A.B.C.D", kWindows, &Options::version_quad, false},
    {"--path-form", "short|extended", kWindows, &Options::path_form, false},
    {"--codepage", "N", kWindows, &Options::codepage, false},    // 932 when not given
    {"--emulator", "WORDS", 0, &Options::emulator, false},       // none when not given
    {"--libc-gconv", "FOLDER", 0, &Options::libc_gconv, false},  // the converter tests'
    {"--answers", "FILE", 0, &Options::answers, true},           // the agreement tests'
    {"--record-answers", "FILE", 0, &Options::record_answers, false},
    {"--agreement-lines", "all|new-arguments", 0, &Options::agreement_lines, false},
};

void take_option(const std::string& arg) {
  for (const OptionRow& row : kOptionRows) {
    const std::string key = std::string(row.flag) + "=";
    if (arg.rfind(key, 0) != 0) continue;
    std::string& to = g_options.*row.field;
    to = arg.substr(key.size());
    if (!row.path) return;
    if (char* full = realpath(to.c_str(), nullptr)) {
      to = full;
      free(full);
    }
    return;
  }
}

// Every option this program's tables read must be given: one left out would
// fail tests far from its cause. Says each one missing, then the usage.
bool has_every_option(unsigned program, const char* name) {
  bool missing = false;
  std::string usage = std::string("usage: ") + name;
  for (const OptionRow& row : kOptionRows) {
    if ((row.needed_by & program) == 0) continue;
    usage += std::string(" ") + row.flag + "=" + row.value;
    if (!(g_options.*row.field).empty()) continue;
    fprintf(stderr, "missing %s=...\n", row.flag);
    missing = true;
  }
  if (missing) fprintf(stderr, "%s\n", usage.c_str());
  return !missing;
}

}  // namespace
}  // namespace e2e

int main(int argc, char** argv) {
  using e2e::g_options;
  testing::InitGoogleTest(&argc, argv);
  g_options.wine = SIZEMOD_E2E_WINE;
  for (int i = 1; i < argc; ++i) e2e::take_option(argv[i]);
  // Listing the tests (as ctest's discovery does) needs no program.
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const bool options_given = g_options.wine ? e2e::has_every_option(e2e::kWindows, "e2e_wine_test")
                                            : e2e::has_every_option(e2e::kPosix, "e2e_posix_test");
  if (!options_given) return 2;
  std::string tmpl = "/tmp/sizemod-e2e.XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) {
    fprintf(stderr, "mkdtemp %s: %s\n", tmpl.c_str(), strerror(errno));
    return 2;
  }
  e2e::g_scratch = tmpl;
  // The POSIX program runs the byte-exact tables in its Shift_JIS mode. Under
  // Wine the locale chooses the ANSI code page and stays as set.
  if (!g_options.wine) {
    for (const std::string& setting : e2e::posix_shift_jis_env()) {
      const std::size_t eq = setting.find('=');
      setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
    unsetenv("LANGUAGE");  // it would choose the system texts' language over the locale
  }
  int rc = RUN_ALL_TESTS();
  std::error_code error;
  std::filesystem::remove_all(e2e::g_scratch, error);
  if (error) {
    fprintf(stderr, "removing %s: %s\n", e2e::g_scratch.c_str(), error.message().c_str());
    if (rc == 0) rc = 1;
  }
  return rc;
}
