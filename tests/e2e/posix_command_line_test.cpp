// The POSIX program's command line: option bytes, the current directory, the drive test in every
// locale.
#include "harness.h"

namespace e2e {
namespace {

TEST(Posix, CurrentDirectoryAtTheBufferLimit) {
  CaseDir d;
  // Directories whose absolute names are 259 bytes (fits the 260-byte
  // buffer with its terminator) and 260 bytes (does not).
  std::string base = d.path() + "/";
  std::string fits = base + std::string(259 - base.size(), 'f');
  std::string over = base + std::string(260 - base.size(), 'o');
  ASSERT_EQ(mkdir(fits.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(over.c_str(), 0755), 0);
  d.file(fits.substr(base.size()) + "/a.dat", 1024);
  expect_run(sizemod({"-512", "a.dat"}, fits), 0, answer("1024", "512", 0));
  expect_run(sizemod({"-512", "a.dat"}, over), 2, wire(kCurrentDirectory));
}

TEST(Posix, EveryByteAfterTheHyphenButADigitIsRefused) {
  CaseDir d;
  d.file("a.dat", 1000);
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    std::string option = std::string("-5") + static_cast<char>(b);
    if (b >= '0' && b <= '9') {
      std::string value = std::string("5") + static_cast<char>(b);
      int code = 1000 % std::stoi(value) == 0 ? 0 : 1;
      expect_run(sizemod({option, "a.dat"}, d.path()), code, answer("1000", value, code));
    } else {
      expect_run(sizemod({option, "a.dat"}, d.path()), 2, wire(kRecordLength));
    }
  }
}

// "C:" starts a drive whatever the locale's code set: an argument ending in
// a lone lead byte is used as it stands, never joined behind the current
// directory (here removed, which would show a join).
TEST(Posix, DriveTestIsTheSameInEveryLocale) {
  struct Locale {
    const char *source, *charmap, *name;
  } locales[] = {
      {"ja_JP", "SHIFT_JIS", "ja_JP.SJIS"},
      {"zh_CN", "GBK", "zh_CN.GBK"},
  };
  std::vector<RunOptions> runs{removed_cwd()};
  for (const Locale& l : locales) {
    std::string dir = private_locale(l.source, l.charmap, l.name);
    ASSERT_NE(dir, "") << "localedef failed for " << l.name;
    RunOptions dbcs = removed_cwd();
    // The code page from LC_CTYPE; the system texts stay in English.
    dbcs.env = {"LOCPATH=" + dir, "LC_ALL=", std::string("LC_CTYPE=") + l.name};
    runs.push_back(dbcs);
  }
  for (const RunOptions& o : runs) {
    SCOPED_TRACE(o.env.empty() ? "C" : o.env.back());
    for (const char* arg : {"C:a\x82", "C:a\x82\x50"}) {
      CaseDir d;
      d.dir("gone");
      expect_run(sizemod({arg}, d.path() + "/gone", o), 2, lookup_failure(ENOENT));
    }
  }
}

}  // namespace
}  // namespace e2e
