// The POSIX program's error stream: what it writes, and streams that cannot be written.
#include "harness.h"

namespace e2e {
namespace {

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

// Faults from the error stream itself, one write at a time: strace answers
// the chosen write calls in place of the system. A short or interrupted
// write is carried on from the first byte not written, each byte once and
// in order; a failed write stops the writing at once, never retried; and
// the exit code is the answer all the same. The size line and the result
// line are one write each.
TEST(Posix, WriteFaults) {
  CaseDir d;
  d.file("part.dat", 1000);
  const std::string first = size_line("1000", "512"), second = result_line(1);
  const std::string all = first + second;
  struct Case {
    const char* fault;
    const char* inject;  // strace's -e inject= for write
    std::string expected;
  } cases[] = {
      // strace answers an injected call without making it: the bytes it says
      // were written never reach the file, so what comes out is the rest.
      {"a 1-byte short write first", "retval=1:when=1", all.substr(1)},
      {"a short write in the middle of a line", "retval=20:when=1", all.substr(20)},
      {"a short write of the second line", "retval=5:when=2", first + second.substr(5)},
      {"a write that returns 0", "retval=0:when=1", second},
      {"a write interrupted once (EINTR)", "error=EINTR:when=1", all},
      {"EPERM from the first write on", "error=EPERM:when=1+", ""},
      {"EPERM from a later write on", "error=EPERM:when=2+", first},
      {"EIO from the first write on", "error=EIO:when=1+", ""},
      {"EIO from a later write on", "error=EIO:when=2+", first},
      {"EFBIG from the first write on", "error=EFBIG:when=1+", ""},
      {"EFBIG from a later write on", "error=EFBIG:when=2+", first},
  };
  // A sanitizer build's leak check cannot run under ptrace.
  RunOptions traced;
  traced.env = {"ASAN_OPTIONS=detect_leaks=0"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Outcome r = run_process({"/usr/bin/env", "strace", "-qq", "-o", "/dev/null", "-e",
                             "trace=write", "-e", std::string("inject=write:") + c.inject,
                             g_options.tool, "-512", "part.dat"},
                            d.path(), traced);
    expect_run(r, 1, c.expected);
  }
  // The file size limit: the write that reaches it is cut short there, the
  // next one fails (EFBIG), and no signal ends the run.
  RunOptions limited;
  limited.file_size_limit = 60;
  expect_run(sizemod({"-512", "part.dat"}, d.path(), limited), 1, all.substr(0, 60));
  RunOptions divides = limited;
  d.file("whole.dat", 1024);
  expect_run(sizemod({"-512", "whole.dat"}, d.path(), divides), 0,
             answer("1024", "512", 0).substr(0, 60));
}

// A locale that is not there: the C locale's text, and nothing breaks.
TEST(Posix, LocaleThatIsNotThere) {
  CaseDir d;
  RunOptions missing;
  missing.env = {"LC_ALL=xx_XX.UTF-8"};
  expect_run(sizemod({"-512", "missing.dat"}, d.path(), missing), 2, lookup_failure(ENOENT));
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

}  // namespace
}  // namespace e2e
