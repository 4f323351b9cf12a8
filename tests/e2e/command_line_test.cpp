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

}  // namespace
}  // namespace e2e
