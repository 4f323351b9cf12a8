// The Windows program's answers that hang on the ANSI code page, and so run
// under both 932 and 1252: names with characters the code page lacks, and
// the texts on a console.
#include "harness.h"

namespace e2e {
namespace {

// Names with characters the ANSI code page lacks are found as typed, in any
// code page: "é" (not in 932), "表" (not in 1252), an emoji (in neither).
// Each has a twin of another size that a lossy conversion would name instead
// (best fit: "cafe.dat"; "?" read as a wildcard: "x.dat", "xy.dat" for the
// emoji's two UTF-16 units); the tool must never answer for a twin.
TEST(AnyCodePage, NamesOutsideTheCodePage) {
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

// One UTF-16 unit, little-endian: a surrogate alone, which UTF-8 cannot
// carry to to_utf16le.
std::string unit(unsigned u) {
  return {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

// Runs the Windows program with exactly this UTF-16LE command line.
Outcome sizemod_units(const std::string& line, const std::string& cwd) {
  write_file(g_scratch + "/.line16", line);
  return run_process({"/usr/bin/env", "wine", native_path(g_options.launcher), "--utf16",
                      native_path(g_options.tool), native_path(g_scratch + "/.line16")},
                     cwd);
}

// An unpaired surrogate has no UTF-8: it becomes "?", which is refused like
// any "?", and never names the file U+FFFD would (nor "x.dat", which "?"
// read as a wildcard would find). Each end of both ranges is one, and so is
// a high surrogate before another high one; none leaves the line unread
// (the usage banner).
TEST(AnyCodePage, UnpairedSurrogateIsRefused) {
  CaseDir d;
  d.file("\uFFFD.dat", 1024);
  d.file("x.dat", 1000);
  struct Case {
    const char* row;
    std::string units;
  } cases[] = {
      {"U+D800", unit(0xD800)}, {"U+D801", unit(0xD801)},
      {"U+DBFF", unit(0xDBFF)}, {"U+DC00", unit(0xDC00)},
      {"U+DFFF", unit(0xDFFF)}, {"U+D800 U+DBFF", unit(0xD800) + unit(0xDBFF)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    expect_run(
        sizemod_units(to_utf16le("sizemod.exe -512 ") + c.units + to_utf16le(".dat"), d.path()), 2,
        to_cp932_crlf(kWildcard));
  }
}

// Only the unpaired surrogate itself is changed: what follows it, a
// full-width character and a surrogate pair too, the line's last units
// included, is read as typed, and so is a pair before it; and nothing the
// first, failed, conversion of the line left behind is read with it. Here
// it is in the program's name, which is skipped.
TEST(AnyCodePage, UnpairedSurrogateLeavesTheRestAsTyped) {
  CaseDir d;
  d.file("\uFF21\U0001F600.dat", 1024);  // a full-width A, an emoji
  d.file("a\U0001F600", 1536);
  const std::string found = answer("1024", "512", 0);
  struct Case {
    const char* row;
    std::string program, rest;  // rest: UTF-8
    int code;
    std::string expected;
  } cases[] = {
      {"U+D800 alone", unit(0xD800) + to_utf16le("x"), " -512 \uFF21\U0001F600.dat", 0, found},
      {"a pair, then U+D800 alone", to_utf16le("\U0001F600") + unit(0xD800) + to_utf16le("x"),
       " -512 \uFF21\U0001F600.dat", 0, found},
      {"U+D800 alone, a pair last", to_utf16le("x") + unit(0xD800), " a\U0001F600", 0,
       answer("1536", "0", 0)},
      // A backslash last, in a stretch: "f\", a name ending in a separator.
      {"U+D800 alone, a backslash last", to_utf16le("s") + unit(0xD800), " f\"\\", 2,
       lookup_failure(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    expect_run(sizemod_units(c.program + to_utf16le(c.rest), d.path()), c.code, c.expected);
  }
}

// What a terminal shows, as text: the escape sequences Wine's console draws
// with (cursor on and off, and the like) taken out, and every CR, so that a
// line ends in LF alone.
std::string screen_text(const std::string& shown) {
  std::string text;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    char c = shown[i];
    if (c == '\r') continue;
    if (c != '\x1B') {
      text += c;
      continue;
    }
    if (i + 1 < shown.size() && shown[i + 1] == '[') {  // CSI: parameters, then a final byte
      i += 2;
      while (i < shown.size() && !(shown[i] >= 0x40 && shown[i] <= 0x7E)) ++i;
    } else if (i + 1 < shown.size() && shown[i + 1] == ']') {  // OSC: up to BEL or ESC backslash
      i += 2;
      while (i < shown.size() && shown[i] != '\x07' && shown[i] != '\x1B') ++i;
      if (i < shown.size() && shown[i] == '\x1B') ++i;
    } else {
      ++i;  // ESC and one byte
    }
  }
  return text;
}

// A console's code page: the first row of each is the one Wine gives for
// the prefix's locale; the second is set with chcp first, as many
// developers have it.
struct ConsoleRow {
  const char* name;
  const char* chcp;  // "" for none
  const char* code_page;
};

// Runs the tool with args (separated by blanks) on a pseudo-terminal:
// started by wine itself, or, for a row with chcp, through cmd /c after chcp
// (which sets the code page of the console cmd and the tool share). Returns
// the exit code and what the terminal showed.
Outcome on_console(const ConsoleRow& row, const std::string& args, const std::string& cwd) {
  std::vector<std::string> argv{"/usr/bin/env", "python3", g_options.terminal, "15", "wine"};
  const std::string tool = native_path(g_options.tool);
  if (std::string(row.chcp).empty()) {
    argv.push_back(tool);
    for (std::size_t at = 0; at < args.size();) {
      std::size_t end = args.find(' ', at);
      if (end == std::string::npos) end = args.size();
      argv.push_back(args.substr(at, end - at));
      at = end + 1;
    }
  } else {
    argv.insert(argv.end(), {"cmd", "/c",
                             std::string("chcp ") + row.chcp + " >nul & " + tool +
                                 (args.empty() ? "" : " " + args)});
  }
  return run_process(argv, cwd);
}

// The console's code page, as chcp says it, on a console made as the row's.
std::string console_code_page(const ConsoleRow& row, const std::string& cwd) {
  std::string command = std::string(row.chcp).empty()
                            ? std::string("chcp")
                            : std::string("chcp ") + row.chcp + " >nul & chcp";
  Outcome r = run_process(
      {"/usr/bin/env", "python3", g_options.terminal, "15", "wine", "cmd", "/c", command}, cwd);
  EXPECT_EQ(r.exit_code, 0);
  return screen_text(r.out);
}

// On a console each text reads right, whatever its code page: English
// Windows' 437, Japanese Windows' 932, and 65001 (UTF-8). The console is a
// real one: Wine gives a program started on a pseudo-terminal a console,
// and turns what is written to it into the terminal's UTF-8.
TEST(AnyCodePage, ConsoleTextsReadRight) {
  CaseDir d;
  d.file("data.bin", 2048);
  const ConsoleRow rows[] = {
      g_options.codepage == "932" ? ConsoleRow{"Japanese", "", "932"}
                                  : ConsoleRow{"English", "", "437"},
      ConsoleRow{"UTF-8", "65001", "65001"},
  };
  struct Case {
    std::string args;
    int code;
    std::string expected;  // UTF-8, lines ending in LF
  } cases[] = {
      {"-512 data.bin", 0, "対象ファイルサイズ 2048bytes/レコードサイズ 512bytes\nReturnCode(0)\n"},
      // The longest text, with the most characters outside ASCII.
      {"", 2, std::string(kBanner) + kArgumentCount},
      {"-512 missing.dat", 2, "error(2)" + system_text_utf8(2) + "\n\nReturnCode(2):"},
  };
  for (const ConsoleRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The console is on the code page the row says.
    const std::string chcp = console_code_page(row, d.path());
    ASSERT_NE(chcp.find(std::string(": ") + row.code_page + "\n"), std::string::npos) << chcp;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args);
      Outcome r = on_console(row, c.args, d.path());
      EXPECT_EQ(r.exit_code, c.code);
      EXPECT_EQ(screen_text(r.out), c.expected) << r.out;
    }
  }
}

}  // namespace
}  // namespace e2e
