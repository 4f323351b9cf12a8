// The command line, as both programs answer it.
#include "harness.h"

namespace e2e {
namespace {

TEST(CommandLine, Faults) {
  CaseDir d;
  d.file("a.dat", 10);
  d.file("b.dat", 10);
  const std::string banner = to_cp932_crlf(kBanner);
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{}, banner + to_cp932_crlf(kArgumentCount)},
      {{"-1", "-2", "a.dat", "b.dat"}, banner + to_cp932_crlf(kArgumentCount)},
      {{"-12a", "a.dat"}, to_cp932_crlf(kRecordLength)},
      {{"-+5", "a.dat"}, to_cp932_crlf(kRecordLength)},
      {{"-1 2", "a.dat"}, to_cp932_crlf(kRecordLength)},
      {{"-\xEF\xBC\x91", "a.dat"}, to_cp932_crlf(kRecordLength)},  // a full-width digit, as UTF-8
      {{"a.dat", "b.dat"}, to_cp932_crlf(kSecondFileName)},
      {{"a.dat", "-512", "b.dat"}, to_cp932_crlf(kSecondFileName)},
      {{"*.dat"}, to_cp932_crlf(kWildcard)},
      {{"a.da?"}, to_cp932_crlf(kWildcard)},
      {{"-1", "-2", "-3"}, banner + to_cp932_crlf(kMissingFileName)},
      {{"-512"}, banner + to_cp932_crlf(kMissingFileName)},
      // The first fault ends the run.
      {{"a*", "-x"}, to_cp932_crlf(kWildcard)},
      {{"-x", "a*"}, to_cp932_crlf(kRecordLength)},
      {{"a.dat", "b*"}, to_cp932_crlf(kSecondFileName)},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += "[" + a + "]";
    SCOPED_TRACE(line);
    expect_run(sizemod(c.args, d.path()), 2, c.expected);
  }
}

TEST(CommandLine, CurrentDirectoryCannotBeObtained) {
  // On Windows every directory a process stands in is read, up to the
  // system's 32,767 units, and Wine starts no process in one of 260 units or
  // more: there none cannot be had (Windows.CurrentDirectoryPast260Bytes
  // shows a long one read). On POSIX: one removed while the process stands
  // in it.
  if (g_options.wine) GTEST_SKIP() << "every current directory Wine gives a process is read";
  CaseDir d;
  std::string file = d.file("a.dat", 1000);
  auto in_unreadable = [&](const std::vector<std::string>& args) {
    d.dir("gone");
    return sizemod(args, d.path() + "/gone", removed_cwd());
  };
  expect_run(in_unreadable({"-512", "a.dat"}), 2, to_cp932_crlf(kCurrentDirectory));
  // An absolute path needs no current directory.
  expect_run(in_unreadable({"-500", native_path(file)}), 0, answer("1000", "500", 0));
  // The first file argument is resolved before a second one is refused.
  expect_run(in_unreadable({"a.dat", "b.dat"}), 2, to_cp932_crlf(kCurrentDirectory));
}

}  // namespace
}  // namespace e2e
