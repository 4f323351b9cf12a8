// The Windows program's command line: its own splitting, double-byte characters under code page
// 932 (now read in UTF-16, answered as before), long paths, and characters the ANSI code page
// lacks.
#include "harness.h"

namespace e2e {
namespace {

// Exact command lines, split by the tool's own rules.
TEST(Windows, CommandLineSplitting) {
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

TEST(Windows, DoubleByteCharactersOnTheCommandLine) {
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
TEST(Windows, QuotedProgramNameEndingInADoubleByteCharacter) {
  CaseDir d;
  d.file("a.dat", 2048);
  std::string name = "\"C:\\" + to_cp932("\u30C4\u30FC\u30EB\\\u8868") + "\" -512 a.dat";
  expect_run(sizemod_line(name, d.path()), 0, answer("2048", "512", 0));
}

// Windows' limit for ANSI paths is 260 characters, not bytes: an absolute
// path whose byte 260 falls inside a double-byte character is used as it
// stands and found.
TEST(Windows, AbsolutePathPast260Bytes) {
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

// A current directory past the 260 bytes the program once read it into:
// 140 kana, 280 bytes of code page 932 and 420 of UTF-8 (148 UTF-16 units
// in all; Wine starts no process in a directory of 260 units or more).
TEST(Windows, CurrentDirectoryPast260Bytes) {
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

// Names with characters the ANSI code page lacks are found as typed, in any
// code page: "é" (not in 932), "表" (not in 1252), an emoji (in neither).
// Each has a twin of another size that a lossy conversion would name instead
// (best fit: "cafe.dat"; "?" read as a wildcard: "x.dat", "xy.dat" for the
// emoji's two UTF-16 units); the tool must never answer for a twin.
TEST(Wide, NamesOutsideTheCodePage) {
  const std::string emoji = "\U0001F600";
  CaseDir d;
  d.file("caf\u00E9.dat", 1024);
  d.file("cafe.dat", 1000);
  d.file("\u8868.dat", 2048);
  d.file("x.dat", 1000);
  d.file(emoji + ".dat", 1536);
  d.file("xy.dat", 1000);
  d.file("a\u00A5b.dat", 1536);  // under 932, "¥" would become a backslash
  d.dir("a");
  d.file("a/b.dat", 1000);
  d.file("r\uFF02 -1", 1024);  // a full-width quote would close the stretch
  d.file("r", 1000);
  for (const std::string& dir : {std::string("caf\u00E9"), std::string("cafe"),
                                 std::string("\u8868"), emoji, std::string("xy")}) {
    d.dir(dir);
    d.file(dir + "/x.dat", dir == "cafe" || dir == "xy" ? 1000 : 1024);
  }
  const std::string found = answer("1024", "512", 0);
  struct Case {
    std::string line;  // UTF-8
    std::string cwd;   // under the case's directory; "" for the directory itself
    int code;
    std::string expected;
  } cases[] = {
      {"sizemod.exe -512 \"caf\u00E9.dat\"", "", 0, found},
      {"sizemod.exe -512 \u8868.dat", "", 0, answer("2048", "512", 0)},
      {"sizemod.exe -512 " + emoji + ".dat", "", 0, answer("1536", "512", 0)},
      {"sizemod.exe -512 a\u00A5b.dat", "", 0, answer("1536", "512", 0)},
      {"sizemod.exe -512 \"r\uFF02 -1\"", "", 0, found},
      // Full-width digits are no digits.
      {"sizemod.exe -\uFF15\uFF11\uFF12 r", "", 2, to_cp932_crlf(kRecordLength)},
      {"sizemod.exe \"-\uFF15\uFF11\uFF12\" r", "", 2, to_cp932_crlf(kRecordLength)},
      // In the current directory too, relative names and absolute ones.
      {"sizemod.exe -512 x.dat", "caf\u00E9", 0, found},
      {"sizemod.exe -512 x.dat", "\u8868", 0, found},
      {"sizemod.exe -512 x.dat", emoji, 0, found},
      {"sizemod.exe -512 " + native_path(d.path()) + "\\" + emoji + "\\x.dat", "caf\u00E9", 0,
       found},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " in " + (c.cwd.empty() ? "." : c.cwd));
    std::string windows_cwd = native_path(c.cwd.empty() ? d.path() : d.path() + "/" + c.cwd);
    expect_run(sizemod_wide(c.line, d.path(), windows_cwd), c.code, c.expected);
  }
}

// An unpaired surrogate has no UTF-8: it becomes "?", which is refused like
// any "?", and never names the file U+FFFD would (nor "x.dat", which "?"
// read as a wildcard would find).
TEST(Wide, UnpairedSurrogateIsRefused) {
  CaseDir d;
  d.file("\uFFFD.dat", 1024);
  d.file("x.dat", 1000);
  std::string line = to_utf16le("sizemod.exe -512 ");
  line += std::string("\x00\xD8", 2);  // U+D800, alone
  line += to_utf16le(".dat");
  write_file(g_scratch + "/.line16", line);
  Outcome r = run_process({"/usr/bin/env", "wine", native_path(g_options.launcher), "--utf16",
                           native_path(g_options.tool), native_path(g_scratch + "/.line16")},
                          d.path());
  expect_run(r, 2, to_cp932_crlf(kWildcard));
}

}  // namespace
}  // namespace e2e
