// The lookup, the verdict and the report, as both programs answer them.
#include "harness.h"

namespace e2e {
namespace {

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
}

// A directory named without a trailing separator is looked up like a file,
// and its size is the 0 that Windows gives every directory, whatever the
// file system says on POSIX.
TEST(SizeCheck, DirectoryIsLookedUpLikeAFile) {
  CaseDir d;
  d.dir("sub");
  std::string sep(1, separator());
  expect_run(sizemod({"sub"}, d.path()), 0, answer("0", "0", 0));
  expect_run(sizemod({"-1000", "sub"}, d.path()), 0, answer("0", "1000", 0));
  expect_run(sizemod({"-1000", "sub" + sep + "."}, d.path()), 0, answer("0", "1000", 0));
}

// A name that ends in a separator names no file: the lookup fails, as
// Windows' directory search does, and no script is told that the current
// directory or a directory "divides". An empty file argument is one: it is
// the current directory and a separator.
TEST(SizeCheck, NameEndingInASeparatorNamesNothing) {
  CaseDir d;
  d.dir("sub");
  d.file("sub/c.dat", 1536);
  std::string sep(1, separator());
  for (const std::string& name : {std::string(), "sub" + sep, sep, "sub" + sep + "c.dat" + sep}) {
    SCOPED_TRACE("[" + name + "]");
    expect_run(sizemod({"-1000", name}, d.path()), 2, lookup_failure(native_error(ENOENT, 2)));
  }
}

TEST(SizeCheck, LookupFailures) {
  CaseDir d;
  d.file("a.dat", 10);
  std::string sep(1, separator());
  // A missing file and a missing directory.
  expect_run(sizemod({"-512", "missing.dat"}, d.path()), 2,
             lookup_failure(native_error(ENOENT, 2)));
  expect_run(sizemod({"nodir" + sep + "a.dat"}, d.path()), 2,
             lookup_failure(native_error(ENOENT, 3)));
}

// "*" and "?" are refused before any name is looked up, whatever else the
// name holds: here characters that the Windows directory search reads as
// wildcards too.
TEST(SizeCheck, NamesWithSearchWildcards) {
  CaseDir d;
  d.file("abc.dat", 1000);
  expect_run(sizemod({"-512", "a>c*"}, d.path()), 2, to_cp932_crlf(kWildcard));
}

TEST(SizeCheck, SymbolicLinks) {
  CaseDir d;
  std::string file = d.file("a.dat", 1536);
  ASSERT_EQ(symlink(file.c_str(), (d.path() + "/link").c_str()), 0);
  ASSERT_EQ(symlink("missing", (d.path() + "/broken").c_str()), 0);
  // A link answers for the file it names; a broken one cannot be looked up.
  expect_run(sizemod({"-512", "link"}, d.path()), 0, answer("1536", "512", 0));
  expect_run(sizemod({"-512", "broken"}, d.path()), 2, lookup_failure(native_error(ENOENT, 18)));
}

}  // namespace
}  // namespace e2e
