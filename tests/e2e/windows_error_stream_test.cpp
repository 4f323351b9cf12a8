// The Windows program's error stream: on a console, texts a person reads on
// any code page; anywhere else the code page 932 bytes, the system's text in
// that code page too.
#include "harness.h"

namespace e2e {
namespace {

// The ANSI code page's name for iconv: what the helper's FormatMessageA
// text is in.
const char* ansi_code_page() {
  return g_options.codepage == "932" ? "CP932" : "CP1252";
}

// The system's text for an error code in UTF-8, without its CR LF; from
// FormatMessageA, in the ANSI code page (an iconv name) it runs under.
std::string system_text_utf8(int code, const char* code_page = ansi_code_page(),
                             const std::vector<std::string>& env = {}) {
  RunOptions options;
  options.env = env;
  Outcome helper =
      run_process({"/usr/bin/env", "wine", native_path(g_options.helper), std::to_string(code)},
                  g_scratch, options);
  EXPECT_EQ(helper.exit_code, 0) << "no system text for " << code;
  std::string text = convert(helper.out, code_page, "UTF-8");
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
    text.resize(text.size() - 2);
  return text;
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
TEST(Console, TextsReadRightOnAnyCodePage) {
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
      // Longer than one write of the formatter (256 bytes), which ends
      // inside a character here.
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

// Standard error to NUL (a character device, but no console): nothing is
// shown, nothing fails, and the exit code is still the answer.
TEST(Windows, ErrorStreamToNul) {
  CaseDir d;
  d.file("a.dat", 2048);
  struct Case {
    std::string args;
    int code;
  } cases[] = {{"-512 a.dat", 0}, {"-1000 a.dat", 1}, {"-512 missing.dat", 2}, {"", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string line = native_path(g_options.tool) + " " + c.args + " 2>nul";
    expect_run(run_process({"/usr/bin/env", "wine", "cmd", "/c", line}, d.path()), c.code, "");
  }
}

// Under another ANSI code page (here 1252, with German system texts) the
// redirected stream is still code page 932 from end to end: the system's
// "Ungültiger Name." comes as "Ung?ltiger Name.", never in a second
// encoding (0xFC) and never as a look-alike ("u").
TEST(Windows, SystemTextInCodePage932UnderCodePage1252) {
  const std::string locales = private_locale("de_DE", "UTF-8", "de_DE.UTF-8");
  ASSERT_FALSE(locales.empty()) << "localedef could not build de_DE.UTF-8";
  const std::vector<std::string> german = {"LC_ALL=de_DE.UTF-8", "LOCPATH=" + locales};
  const std::string text = system_text_utf8(123, "CP1252", german);
  ASSERT_NE(text.find("\u00FC"), std::string::npos) << "not the German text: " << text;
  CaseDir d;
  write_file(g_scratch + "/.line", "sizemod.exe -512 a<c.dat");
  RunOptions options;
  options.env = german;
  Outcome r = run_process({"/usr/bin/env", "wine", native_path(g_options.launcher),
                           native_path(g_options.tool), native_path(g_scratch + "/.line")},
                          d.path(), options);
  // The text in code page 932, each character it lacks as "?": converted
  // here one character at a time with iconv, not with Windows' conversion.
  std::string expected =
      "error(123)" + crlf(convert_each_or(text, "CP932", "?") + "\r\n") + "\r\nReturnCode(2):";
  ASSERT_NE(expected.find('?'), std::string::npos);
  expect_run(r, 2, expected);
}

}  // namespace
}  // namespace e2e
