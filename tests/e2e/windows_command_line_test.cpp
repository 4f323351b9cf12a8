// The Windows program's command line: its own splitting, double-byte
// characters in lines started in code page 932 (the system hands the tool
// the line in UTF-16), and long paths and current directories.
#include "harness.h"

namespace e2e {
namespace {

// Exact command lines, split by the tool's own rules.
TEST(CommandLine, Splitting) {
  CaseDir d;
  d.dir("my dir");
  d.file("my dir/a b.dat", 1000);
  d.file("q\"x.dat", 1024);  // a double quote is a valid Unix name character
  d.file("ab.dat", 2048);
  const std::string k1000 = answer("1000", "500", 0), k1024 = answer("1024", "512", 0),
                    k2048 = answer("2048", "512", 0);
  struct Case {
    std::string line;
    int code;
    std::string expected;
  } cases[] = {
      {"sizemod.exe -500 \"my dir\\a b.dat\"", 0, k1000},
      {"\"C:\\some dir\\sizemod.exe\" -500 \"my dir\\a b.dat\"", 0, k1000},
      {"sizemod.exe -500 my\" \"dir\\a\" \"b.dat", 0, k1000},  // stretches join with text
      {"sizemod.exe\t -500 \t \"my dir\\a b.dat\"  ", 0, k1000},
      // \" outside quotes and inside is a literal quote; the name that holds
      // it is no Windows file name.
      {"sizemod.exe -512 q\\\"x.dat", 2, lookup_failure(123)},
      {"sizemod.exe -512 \"q\\\"x.dat\"", 2, lookup_failure(123)},
      {"sizemod.exe -512 \"ab.dat", 0, k2048},  // an unclosed stretch
      {"sizemod.exe -512 a\"\"b.dat", 0, k2048},
      {"sizemod.exe -512 \"\"", 2, lookup_failure(2)},  // "" is an empty name
      {"sizemod.exe -512 \"\" ab.dat", 2, to_cp932_crlf(kSecondFileName)},
      {"sizemod.exe \"-5 12\" ab.dat", 2, to_cp932_crlf(kRecordLength)},
      {"sizemod.exe -512 \"a*\" -x", 2, to_cp932_crlf(kWildcard)},
      {"sizemod.exe", 2, to_cp932_crlf(kBanner) + to_cp932_crlf(kArgumentCount)},
      {"sizemod.exe -1 -2 -3 ab.dat", 2, to_cp932_crlf(kBanner) + to_cp932_crlf(kArgumentCount)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    expect_run(sizemod_line(c.line, d.path()), c.code, c.expected);
  }
  // Two backslashes stay two: with one, "\tmp\..." would be the file under
  // the root; with both it names a network share, which is not there.
  std::string rooted = native_path(d.path()).substr(2) + "\\ab.dat";
  expect_run(sizemod_line("sizemod.exe -512 " + rooted, d.path()), 0, k2048);
  Outcome unc = sizemod_line("sizemod.exe -512 \\" + rooted, d.path());
  EXPECT_EQ(unc.exit_code, 2);
  EXPECT_EQ(unc.err.rfind("error(", 0), 0u) << unc.err;
}

TEST(CommandLine, DoubleByteCharactersOnTheCommandLine) {
  CaseDir d;
  // A character whose second byte is a backslash (0x95 0x5C).
  std::string table = "\u8868";
  d.dir(table);
  d.file(table + "/" + table + ".dat", 1024);
  std::string name = to_cp932(table);
  const std::string k1024 = answer("1024", "512", 0);
  // 0x5C then a quote: still the closing quote, not a literal one.
  expect_run(sizemod_line("sizemod.exe -512 \"" + name + "\\" + name + ".dat\"", d.path()), 0,
             k1024);
  expect_run(sizemod_line("sizemod.exe \"" + name + "\" -512", d.path()), 0, answer("0", "512", 0));
  // A backslash pair after such a character stays two bytes.
  expect_run(sizemod_line("sizemod.exe -512 " + name + "\\\\" + name + ".dat", d.path()), 0, k1024);
}

// A program name that ends in a double-byte character right before its
// closing quote (here one whose second byte is 0x5C): the quote still ends
// the name.
TEST(CommandLine, QuotedProgramNameEndingInADoubleByteCharacter) {
  CaseDir d;
  d.file("a.dat", 2048);
  std::string name = "\"C:\\" + to_cp932("\u30C4\u30FC\u30EB\\\u8868") + "\" -512 a.dat";
  expect_run(sizemod_line(name, d.path()), 0, answer("2048", "512", 0));
}

// Windows' limit for ANSI paths is 260 characters, not bytes: an absolute
// path whose byte 260 falls inside a double-byte character is used as it
// stands and found.
TEST(CommandLine, AbsolutePathPast260Bytes) {
  CaseDir d;
  std::string prefix = native_path(d.path()) + "\\";
  // The first directory starts with one "x" when that puts a lead byte at
  // byte 260 (index 259); every character after it is two bytes.
  std::string unix_path = d.path(), windows_path = prefix;
  std::string pad = (259 - prefix.size()) % 2 == 0 ? "" : "x";
  std::string kana;
  for (int i = 0; i < 40; ++i) kana += "\u30AB";
  for (int k = 0; k < 4; ++k) {
    std::string part = (k == 0 ? pad : "") + kana;
    unix_path += "/" + part;
    windows_path += (k == 0 ? "" : "\\") + to_cp932(part);
    ASSERT_EQ(mkdir(unix_path.c_str(), 0755), 0);
  }
  write_file(unix_path + "/f.dat", std::string(1024, 'f'));
  windows_path += "\\f.dat";
  ASSERT_GT(windows_path.size(), 300u);
  ASSERT_TRUE(static_cast<unsigned char>(windows_path[259]) >= 0x81) << windows_path.size();
  expect_run(sizemod({"-512", windows_path}, d.path()), 0, answer("1024", "512", 0));
  // And the same path from another current directory.
  expect_run(sizemod({"-512", windows_path}, "/"), 0, answer("1024", "512", 0));
}

// A current directory past 260 bytes is read whole: 140 kana, 280 bytes of
// code page 932 and 420 of UTF-8 (148 UTF-16 units in all; Wine starts no
// process in a directory of 260 units or more). Every directory a process
// stands in is read, up to the system's 32,767 units, so there is none
// that cannot be read, as there is on POSIX.
TEST(CommandLine, CurrentDirectoryPast260Bytes) {
  CaseDir d;
  std::string kana;
  for (int i = 0; i < 70; ++i) kana += "\u3042";
  d.dir(kana);
  d.dir(kana + "/" + kana);
  d.file(kana + "/" + kana + "/a.dat", 1000);
  ASSERT_GT(to_cp932(native_path(d.path()) + "\\" + kana + "\\" + kana).size(), 260u);
  expect_run(sizemod({"-500", "a.dat"}, d.path() + "/" + kana + "/" + kana), 0,
             answer("1000", "500", 0));
}

}  // namespace
}  // namespace e2e
