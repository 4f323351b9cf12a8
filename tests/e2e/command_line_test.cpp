// The command line, as both programs answer it.
#include "harness.h"

namespace e2e {
namespace {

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

}  // namespace
}  // namespace e2e
