// The batch example as a user runs it under cmd.exe: names holding & and
// spaces, an empty file, a directory and NUL refused before sizemod is asked,
// SIZEMOD set either way to a path with a space and parentheses, and run
// from another batch file, which keeps its own variables and gets its exit
// code.
#include <sys/stat.h>

#include "harness.h"

namespace e2e {
namespace {

// The example as checked out, and a copy of the program in "tools (x)", in
// the case's directory.
void set_up(const CaseDir& d) {
  write_file(d.path() + "/check_records.bat", read_file(g_options.batch));
  d.dir("tools (x)");
  const std::string exe = d.path() + "/tools (x)/sizemod.exe";
  write_file(exe, read_file(g_options.tool));
  chmod(exe.c_str(), 0755);
}

std::string tool_in(const CaseDir& d) {
  return native_path(d.path() + "/tools (x)/sizemod.exe");
}

TEST(WindowsExamples, BatchFileSaysEachAnswerWithTheWholeName) {
  CaseDir d;
  set_up(d);
  d.file("a&b c.dat", 2048);
  d.file("(part) 1.dat", 2000);
  d.file("empty & 0.dat", 0);
  d.dir("a&b (dir)");
  struct Case {
    const char* file;
    int code;
    const char* says;
  } cases[] = {
      {"a&b c.dat", 0, "a&b c.dat: whole records"},
      {"(part) 1.dat", 1, "(part) 1.dat: partial record at the end"},
      {"no & such.dat", 2, "no & such.dat: cannot check"},
      {"empty & 0.dat", 1, "empty & 0.dat: empty, no records"},
      {"a&b (dir)", 2, "a&b (dir): a directory, not a file"},
      {"NUL", 2, "NUL: a device, not a file"},
  };
  RunOptions options;
  options.env = {"SIZEMOD=" + tool_in(d)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Outcome o = run_process({"/usr/bin/env", "wine", "cmd", "/c", "check_records.bat", c.file},
                            d.path(), options);
    EXPECT_EQ(o.exit_code, c.code);
    EXPECT_EQ(o.out, crlf(std::string(c.says) + "\n"));
  }
}

// SIZEMOD set as the file says (set "SIZEMOD=..."), with the quotes in its
// value, and not at all (then sizemod.exe, found here in the current
// directory): the caller's SIZEMOD stays as it set it, and the example's own
// variables do not reach it.
TEST(WindowsExamples, BatchFileCalledFromAnotherKeepsTheCallersVariables) {
  CaseDir d;
  set_up(d);
  d.file("a&b.dat", 1024);
  write_file(d.path() + "/sizemod.exe", read_file(g_options.tool));
  const std::string tool = tool_in(d);
  const std::string call =
      "call check_records.bat \"a&b.dat\"\n"
      "echo %errorlevel% [%name%] [%SIZEMOD%]\n";
  const std::string script = std::string("@echo off\n") +               //
                             "set \"SIZEMOD=" + tool + "\"\n" + call +  //
                             "set SIZEMOD=\"" + tool + "\"\n" + call +  //
                             "set SIZEMOD=\n" + call;
  write_file(d.path() + "/caller.bat", crlf(script));
  Outcome o = run_process({"/usr/bin/env", "wine", "cmd", "/c", "caller.bat"}, d.path());
  const std::string whole = "a&b.dat: whole records\n";
  EXPECT_EQ(o.out, crlf(whole + "0 [] [" + tool + "]\n" +      //
                        whole + "0 [] [\"" + tool + "\"]\n" +  //
                        whole + "0 [] []\n"));
}

// Another batch file gets each exit code in %errorlevel%. Codes 1 and 2 go
// through cmd /c: after call of a batch file that ends with exit /b 2,
// Wine's cmd leaves %errorlevel% at 1, where Windows gives 2 (the test above
// takes 0 through call).
TEST(WindowsExamples, BatchFileRunFromAnotherGivesItsExitCode) {
  CaseDir d;
  set_up(d);
  d.file("(part) 1.dat", 2000);
  const std::string script =
      "@echo off\n"
      "cmd /c check_records.bat \"(part) 1.dat\"\n"
      "echo %errorlevel%\n"
      "cmd /c check_records.bat \"no & such.dat\"\n"
      "echo %errorlevel%\n";
  write_file(d.path() + "/caller.bat", crlf(script));
  RunOptions options;
  options.env = {"SIZEMOD=" + tool_in(d)};
  Outcome o = run_process({"/usr/bin/env", "wine", "cmd", "/c", "caller.bat"}, d.path(), options);
  EXPECT_EQ(o.out, crlf("(part) 1.dat: partial record at the end\n1\n"
                        "no & such.dat: cannot check\n2\n"));
}

}  // namespace
}  // namespace e2e
