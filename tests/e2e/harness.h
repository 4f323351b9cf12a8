// The end-to-end harness: runs the built program in fresh temporary
// directories and compares its exit code and every byte of its error output;
// standard output must stay empty. The expected texts are written here in
// UTF-8 and turned into code page 932 with iconv, so they do not come from
// the tool.
//
// Three test programs are built from it: e2e_posix_test (the tables for both
// programs and the POSIX-only ones), e2e_wine_test (the tables for both and
// the Windows-only ones, run under Wine) and e2e_posix_agreement_test (the
// POSIX program's answers to the agreement lines, agreement.h). Each takes its options as
// --NAME=VALUE: one table in harness.cpp lists them, with the program that
// needs each, and a run that lacks one prints its program's usage.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../test_support.h"

namespace e2e {

struct Options {
  std::string tool;            // the program under test
  bool wine = false;           // set by the build: which program this harness runs
  std::string launcher;        // starts the tool with an exact command line read from a file
  std::string helper;          // prints FormatMessageA's text for an error code
  std::string batch;           // the batch-file example to run
  std::string shell;           // the shell example to run
  std::string version_info;    // prints a file's version resource
  std::string manifest;        // prints the manifest embedded in a program
  std::string answers;         // the POSIX program's recorded agreement answers (agreement.h)
  std::string record_answers;  // where the native POSIX program records them
  // Which agreement lines a Windows build answers: "all", or "new-arguments",
  // those that hold an argument no line before held (each name and option
  // once), for a build that is not shipped.
  std::string agreement_lines = "all";
  std::string codepage = "932";  // the ANSI code page Wine runs under
  std::string version;           // the version the build gives the program: 1.0
  std::string version_quad;      // the same in four parts: 1.0.0.0
  std::string terminal;          // runs a command on a pseudo-terminal and prints what it shows
  std::string path_form;         // the build's lookup: "short" (as shipped) or "extended" (for all)
  // For a POSIX program of another architecture: the emulator's command,
  // words separated by spaces, before the program's name.
  std::string emulator;
  // The folder the POSIX program's C library reads its converter list from,
  // as the build found it (SIZEMOD_LIBC_GCONV).
  std::string libc_gconv;
};
extern Options g_options;
extern std::string g_scratch;  // holds every case's directory

// --- Expected texts, in UTF-8 as they read --------------------------------

inline constexpr char kBanner[] =
    "sizemod ver1.0\u3000=== ファイルサイズが指定の数値で割り切れるか ===\n"
    "Usage: sizemod [-dividesize] (infile)\n"
    " -dividesize = 0(default) \uFF5E 18446744073709551615 byte\n"
    "\n"
    " \u30FB割り切れる\u3000\u3000\u3000\u3000 \u3000\u3000-> RetCode = 0\n"
    " \u30FB割り切れない\u3000\u3000\u3000 \u3000\u3000-> RetCode = 1\n"
    "\n"
    " \u30FBエラー\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000 -> RetCode = 2\n"
    "\n";
inline constexpr char kArgumentCount[] = "error(2):書式が違います\n";
inline constexpr char kRecordLength[] = "error(2):レコード長には数字をいれてください\n";
inline constexpr char kSecondFileName[] = "error(2):ファイル名は\uFF11つだけ指定してください\n";
inline constexpr char kWildcard[] = "error(2):ファイル名に[*][?]は使用できません\n";
inline constexpr char kCurrentDirectory[] = "error(2):カレントディレクトリが取得できません\n";
inline constexpr char kMissingFileName[] = "error(2):ファイル名の指定がありません\n";

// Names that hold "<", ">" or '"': ordinary bytes on POSIX, wildcards to the
// Windows directory search.
inline constexpr const char* kSearchWildcardNames[] = {"a>c.dat", ">>>.dat", "a<c.dat", "<",
                                                       "a\"c.dat"};

std::string to_cp932(const std::string& utf8);
// UTF-8 as EUC-JP, with the wave dash of JIS X 0208 for code page 932's.
std::string to_euc_jp(const std::string& utf8);
std::string to_utf16le(const std::string& utf8);
using test_support::convert;
using test_support::convert_each_or;
using test_support::crlf;
// What the error output carries for a text: CP932, every LF as CR LF.
std::string to_cp932_crlf(const std::string& utf8);
std::string size_line(const std::string& size, const std::string& dividesize);
std::string result_line(int code);
std::string answer(const std::string& size, const std::string& dividesize, int code);

// --- Running the tool ----------------------------------------------------

struct Outcome {
  int exit_code = -1;  // -1: ended by a signal
  std::string out, err;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// Ends the test whose call failed, with the call's error (errno): the test
// cannot go on without what it asked for.
[[noreturn]] void fail_call(const std::string& call);
// open(), or the test ends with its error.
int open_or_fail(const std::string& path, int flags, mode_t mode);
// Removes a folder and all in it, without a shell; a failure fails the test.
void remove_tree(const std::string& path);

// A descriptor the harness opened, closed on every way out of its scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// What the child's standard error is.
// kNearlyFullPipe: a pipe that does not block, with 200 bytes free; what
// the child writes into it is read back as its error output.
enum class ErrorStream { kFile, kClosed, kBrokenPipe, kFull, kNearlyFullPipe };

struct RunOptions {
  bool remove_cwd = false;  // remove the directory once the child stands in it
  ErrorStream err = ErrorStream::kFile;
  std::vector<std::string> env;  // NAME=VALUE set in the child
  rlim_t file_size_limit = 0;    // the child's RLIMIT_FSIZE, if not 0
};
RunOptions removed_cwd();

// --- Child processes: every one ends with its test -----------------------

// What bounds every child process a test starts.
inline constexpr int kChildSeconds = 20;              // then it is killed, with all it started
inline constexpr rlim_t kChildFileBytes = 256 << 20;  // the most it may write to any one file

// Called in a child right after fork: its own process group (so that the
// test can end everything it starts), death with the test process, and a
// cap on what it writes.
void bound_child(pid_t parent);

// Owns a child's process group: on every way out of the scope, an ASSERT's
// early return included, the whole group is killed and the child reaped.
// Made from fork()'s result: a failed fork ends the test with its error, and
// in the child itself (0) it owns nothing.
class Child {
 public:
  explicit Child(pid_t pid);
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();
  // Waits for the child to end, at most kChildSeconds; then kills its group.
  // Returns the wait status, or -1 when it had to be killed.
  int wait();

 private:
  pid_t pid_;
  bool reaped_ = false;
};

// Runs argv (program name first) in directory cwd, bounded as above. A run
// that is killed counts as ended by a signal.
Outcome run_process(const std::vector<std::string>& argv, const std::string& cwd,
                    const RunOptions& options = {});

// A fresh directory for one case, removed with everything in it at the end.
class CaseDir {
 public:
  CaseDir();
  ~CaseDir();
  const std::string& path() const { return path_; }
  // A file of size bytes (sparse), by its name under the directory.
  std::string file(const std::string& name, std::size_t size) const;
  void dir(const std::string& name) const;

 private:
  std::string path_;
};

// The tool's own spelling of an absolute path to p.
std::string native_path(const std::string& p);
char separator();

// Runs the Windows program with exactly this command line.
Outcome sizemod_line(const std::string& line, const std::string& cwd);
// The command line that gives args back under the tool's splitting rules.
std::string command_line(const std::vector<std::string>& args);
// Runs the Windows program with exactly this UTF-16 command line (given in
// UTF-8), as Windows would hand it over from a console; in windows_cwd when
// it is not empty.
Outcome sizemod_wide(const std::string& line, const std::string& cwd,
                     const std::string& windows_cwd = "");
// Whether the POSIX program runs under an emulator (a cross build's).
bool emulated();
// Why what traces the program (strace) skips under an emulator.
inline constexpr char kTracesTheEmulator[] =
    "under an emulator, strace traces the emulator, not the program";
// The command that starts a POSIX program: the emulator's words, if any, then
// program.
std::vector<std::string> program_argv(const std::string& program);
// The POSIX program under test as one file to execute: itself, or a script
// in the scratch folder that starts it through the emulator.
std::string tool_file();

// Another user, for the tests that need one: nobody (uid and gid 65534),
// when the tests run as root; else the user who runs them, as is. Every
// test that runs a program as another user does it through this. The
// program under test is copied into the case's folder, where that user may
// run it whatever folder the build is in, and a coverage build's counters go
// there too (GCOV_PREFIX), where that user may write them.
inline constexpr uid_t kOtherUser = 65534;
class OtherUser {
 public:
  explicit OtherUser(const CaseDir& d);
  // Whether the command runs as another user than the test's.
  bool other() const { return other_; }
  // The command, run as that user: setpriv's words first, every group
  // dropped, as root; else the command itself.
  std::vector<std::string> argv(const std::vector<std::string>& command) const;
  // The program under test (its copy), as the first words of a command.
  std::vector<std::string> program() const { return program_argv(tool_); }
  // The settings every run as that user takes: where the counters go.
  const RunOptions& options() const { return options_; }

 private:
  bool other_;
  std::string tool_;
  RunOptions options_;
};

// Runs, as root, `sh -c script dir program...` in a mount namespace of its
// own (unshare -m, private propagation), in cwd: script mounts and unmounts
// on "$0" and ends with `exec "$@" ARGS`.
Outcome sizemod_in_mount_namespace(const std::string& script, const std::string& dir,
                                   const std::string& cwd);
// Whether that run failed because the system gives no mount namespace (a
// chroot, a container).
bool no_mount_namespace(const Outcome& r);

// Runs the program under test with these arguments.
Outcome sizemod(const std::vector<std::string>& args, const std::string& cwd,
                const RunOptions& options = {});

// The POSIX program run with these arguments under strace, given its
// filters and faults to inject (strace_options: "-e", "trace=...", ...),
// following any process it starts. The calls are strace's log, one line a
// call; a run that strace did not trace (no execve logged) fails the test.
// The settings of options.env are the program's, not strace's.
// A sanitizer build's leak check cannot run under ptrace, and is turned off.
struct Traced {
  Outcome run;
  std::string calls;
};
Traced sizemod_traced(const std::vector<std::string>& strace_options,
                      const std::vector<std::string>& args, const std::string& cwd,
                      RunOptions options = {});

// The error code of the platform under test: the POSIX errno or the Windows
// error code.
int native_error(int posix, int windows);
// The lookup-failure output for an error code: the platform's own text for
// it, then a line end and "ReturnCode(2):".
std::string lookup_failure(int code);

// The Windows system's text for an error code, from FormatMessageA in a
// helper program run with env set: in the ANSI code page, ending in CR LF.
std::string windows_system_text(int code, const std::vector<std::string>& env = {});
// The ANSI code page Wine runs under, as iconv names it.
const char* ansi_code_page();
// The Windows system's text in UTF-8, without its CR LF; code_page is the
// one the helper runs under (an iconv name).
std::string system_text_utf8(int code, const char* code_page = ansi_code_page(),
                             const std::vector<std::string>& env = {});

// Whether a stream holds exactly the expected bytes; a failure shows both
// as text a person can read (decoded, CR and LF made visible) and the hex of
// the bytes from the first that differs. For EXPECT_PRED_FORMAT2.
testing::AssertionResult same_stream(const char* actual_expression, const char* expected_expression,
                                     const std::string& actual, const std::string& expected);
// The exit code, the error stream byte for byte, and an empty standard output.
void expect_run(const Outcome& run, int code, const std::string& bytes);

// The POSIX program's Shift_JIS mode, in which it writes the Windows
// program's bytes, as NAME=VALUE settings: LC_ALL, and a LOCPATH that is an
// empty folder, so that no locale is found and the system texts are the C
// locale's English, as strerror gives them in the test process. The POSIX
// program's tables run in it; so does the POSIX side of the agreement test.
std::vector<std::string> posix_shift_jis_env();

// Builds locale NAME from SOURCE and CHARMAP into the scratch folder, never
// into the system's archive, and returns the folder for LOCPATH; "" when
// localedef could not build it. The locale is in the byte order of the
// program under test, which glibc needs: where that is not this machine's
// (a big-endian program under an emulator), host_locales gives the folder
// with the same locales for this process.
std::string private_locale(const char* source, const char* charmap, const std::string& name);
std::string host_locales(const std::string& folder);
// localedef's option for the byte order of the program under test.
const char* locale_byte_order();

}  // namespace e2e
