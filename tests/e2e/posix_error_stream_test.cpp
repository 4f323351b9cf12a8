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
