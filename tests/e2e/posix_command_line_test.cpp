// The POSIX program's command line: option bytes, the current directory
// (long, or one that cannot be read), the drive test in every locale.
#include "harness.h"

namespace e2e {
namespace {

// The current directory is read at the system's length: deep build trees
// and CI workspaces are ordinary on POSIX.
TEST(CommandLine, LongCurrentDirectory) {
  for (std::size_t length : {std::size_t{300}, std::size_t{3000}, std::size_t{4000}}) {
    SCOPED_TRACE(length);
    CaseDir d;
    std::string deep = d.path();
    while (deep.size() < length) {
      // Components of up to 200 bytes, never leaving 1 byte for the last.
      std::size_t left = length - deep.size() - 1;
      std::size_t part = std::min<std::size_t>(200, left);
      if (left - part == 1) --part;
      deep += "/" + std::string(part, 'd');
      ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep.size();
    }
    ASSERT_EQ(deep.size(), length);
    write_file(deep + "/a.dat", std::string(1024, 'a'));
    expect_run(sizemod({"-512", "a.dat"}, deep), 0, answer("1024", "512", 0));
    if (length == 4000) {
      // The directory's name and this one's pass PATH_MAX together; the
      // system finds the name from where the process stands.
      const std::string name(95, 'n');
      int dir = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
      ASSERT_GE(dir, 0);
      int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0) << strerror(errno);
      ASSERT_EQ(ftruncate(fd, 2048), 0);
      close(fd);
      close(dir);
      ASSERT_GE(deep.size() + 1 + name.size(), 4096u);
      expect_run(sizemod({"-512", name}, deep), 0, answer("2048", "512", 0));
    }
  }
}

// A current directory that cannot be read: one removed while the process
// stands in it.
TEST(CommandLine, CurrentDirectoryCannotBeObtained) {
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

TEST(CommandLine, EveryByteAfterTheHyphenButADigitIsRefused) {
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
      expect_run(sizemod({option, "a.dat"}, d.path()), 2, to_cp932_crlf(kRecordLength));
    }
  }
}

// "C:" starts a drive whatever the locale's code set: an argument ending in
// a lone lead byte is used as it stands, never joined behind the current
// directory (here removed, which would show a join).
TEST(CommandLine, DriveTestIsTheSameInEveryLocale) {
  struct Locale {
    const char *source, *charmap, *name;
  } locales[] = {
      {"ja_JP", "SHIFT_JIS", "ja_JP.SJIS"},
      {"zh_CN", "GBK", "zh_CN.GBK"},
  };
  // The harness's Shift_JIS mode, then each locale from LC_CTYPE; the system
  // texts stay in English. Under GBK the texts are UTF-8.
  const std::string not_found = "error(2)" + std::string(strerror(ENOENT)) + "\nReturnCode(2):";
  std::vector<std::pair<RunOptions, std::string>> runs{{removed_cwd(), lookup_failure(ENOENT)}};
  for (const Locale& l : locales) {
    std::string dir = private_locale(l.source, l.charmap, l.name);
    ASSERT_NE(dir, "") << "localedef failed for " << l.name;
    RunOptions dbcs = removed_cwd();
    dbcs.env = {"LOCPATH=" + dir,
                "LC_ALL=", "LC_MESSAGES=", "LANG=", std::string("LC_CTYPE=") + l.name};
    runs.emplace_back(dbcs, l.charmap == std::string("GBK") ? not_found : lookup_failure(ENOENT));
  }
  for (const auto& [o, expected] : runs) {
    SCOPED_TRACE(o.env.empty() ? "C" : o.env.back());
    for (const char* arg : {"C:a\x82", "C:a\x82\x50"}) {
      CaseDir d;
      d.dir("gone");
      expect_run(sizemod({arg}, d.path() + "/gone", o), 2, expected);
    }
  }
}

}  // namespace
}  // namespace e2e
