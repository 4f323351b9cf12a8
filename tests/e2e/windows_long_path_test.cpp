// Long paths on the Windows program: a path of MAX_PATH (260) UTF-16 units
// or more is found, resolved as the short form resolves it, in every form a
// target path takes (absolute, joined to the current directory, from the
// drive's root or its current directory, UNC), up to the system's 32,767
// units. Wine takes long paths in the short form too, so these rows show
// that the extended-length form the program builds for them answers alike;
// the test build that takes that form for every path runs the whole table.
#include <stdlib.h>

#include "harness.h"

namespace e2e {
namespace {

// What a run that finds the file of long_file with -512 writes.
std::string found() {
  return answer("1536", "512", 0);
}

// A path of a given length below a case directory, and its deepest directory.
struct LongFile {
  std::string windows;   // the absolute path as the tool is given it (UTF-8)
  std::string relative;  // the same below the case directory, "\"-separated
  std::string unix_dir;  // the deepest directory on this side
};

// Each directory name is at most 80 units, so that its UTF-8 fits the 255
// bytes a Unix name takes. `fill`, one character of fill_units UTF-16 units,
// names them; "x" pads where it does not fit. Makes the directories for a
// path to leaf (one name, or names "\"-separated, which are not made) whose
// absolute Windows path is exactly `units` UTF-16 units long.
LongFile long_path(const CaseDir& d, std::size_t units, const std::string& leaf,
                   const std::string& fill = "x", std::size_t fill_units = 1) {
  LongFile f{native_path(d.path()), "", d.path()};
  const std::size_t fixed = f.windows.size() + 1 + leaf.size();  // ASCII: a unit a byte
  EXPECT_GE(units, fixed + 2);
  for (std::size_t left = units - fixed; left > 0;) {  // units left for "\name" parts
    std::size_t part = left < 81 ? left : 81;
    if (left - part == 1) --part;  // no part of a "\" alone
    left -= part;
    std::string name;
    for (std::size_t i = 0; i < (part - 1) / fill_units; ++i) name += fill;
    name.append((part - 1) % fill_units, 'x');
    f.relative += (f.relative.empty() ? "" : "\\") + name;
    f.unix_dir += "/" + name;
    EXPECT_EQ(mkdir(f.unix_dir.c_str(), 0755), 0) << f.unix_dir;
  }
  f.relative += "\\" + leaf;
  f.windows += "\\" + f.relative;
  EXPECT_EQ(to_utf16le(f.windows).size(), 2 * units);
  return f;
}

// The deepest directory of a tree and a 1536-byte file f.dat in it, whose
// absolute Windows path is exactly `units` UTF-16 units long.
LongFile long_file(const CaseDir& d, std::size_t units, const std::string& fill = "x",
                   std::size_t fill_units = 1) {
  LongFile f = long_path(d, units, "f.dat", fill, fill_units);
  write_file(f.unix_dir + "/f.dat", std::string(1536, 'f'));
  return f;
}

std::string slashes(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

TEST(LongPath, AbsoluteNamesAreFound) {
  // 259 units is the longest the short form takes, 260 the first that
  // needs the extended-length form.
  for (std::size_t units : {259, 260, 300, 1000}) {
    SCOPED_TRACE(units);
    CaseDir d;
    LongFile f = long_file(d, units);
    expect_run(sizemod({"-512", f.windows}, "/"), 0, found());
  }
  // Counted in UTF-16 units, not bytes: 1,000 units of kanji and emoji
  // (surrogate pairs), characters no ANSI code page has all of.
  for (const char* fill : {"\u8868", "\U0001F600"}) {
    SCOPED_TRACE(fill);
    CaseDir d;
    LongFile f = long_file(d, 1000, fill, std::string(fill).size() == 4 ? 2 : 1);
    expect_run(sizemod_wide("sizemod.exe -512 \"" + f.windows + "\"", d.path(), native_path("/")),
               0, found());
  }
}

TEST(LongPath, RelativeNamesPast260AreFound) {
  CaseDir d;
  LongFile f = long_file(d, 400);
  ASSERT_LT(native_path(d.path()).size(), 260u);
  expect_run(sizemod({"-512", f.relative}, d.path()), 0, found());
  // From the drive's root, and from the drive's current directory.
  expect_run(sizemod({"-512", f.windows.substr(2)}, d.path()), 0, found());
  expect_run(sizemod({"-512", "Z:" + f.relative}, d.path()), 0, found());
}

// The extended-length form reaches the file system unchanged; the long
// path is resolved first, as the short form's lookup resolves it.
TEST(LongPath, ResolvedAsTheShortFormWould) {
  CaseDir d;
  LongFile f = long_file(d, 1000);
  d.file("a.dat", 1000);
  const std::string first = f.relative.substr(0, f.relative.find('\\'));
  const std::string rest = f.relative.substr(first.size() + 1);
  const std::string dir = f.relative.substr(0, f.relative.rfind('\\'));
  struct Case {
    std::string name;
    int code;
    std::string expected;
  } cases[] = {
      {slashes(f.relative), 0, found()},
      {slashes(f.windows), 0, found()},
      {first + "\\..\\" + first + "\\.\\" + rest, 0, found()},
      {first + "\\\\" + slashes(rest), 0, found()},
      {f.relative + ".", 0, found()},  // trailing dots and spaces are dropped
      {f.relative + ". .", 0, found()},
      {first + "\\" + std::string(300, 'y') + "\\..\\..\\a.dat", 1, answer("1000", "512", 1)},
      {dir, 0, answer("0", "512", 0)},  // the deepest directory
      {dir + "\\", 2, lookup_failure(2)},
      {dir + "\\missing.dat", 2, lookup_failure(2)},
      {dir + "\\missing\\f.dat", 2, lookup_failure(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_run(sizemod({"-512", c.name}, d.path()), c.code, c.expected);
  }
}

// A name the system resolves to a device ("NUL", "C:\dir\CON") has one
// answer at every length and in every form a path takes, the short form's:
// under Wine, a 0-byte entry where the directory before the name exists, and
// path not found where it does not.
TEST(LongPath, DeviceNamesAtEveryLength) {
  const std::string device = answer("0", "512", 0);
  for (const char* name : {"NUL", "nul", "CON", "COM1", "nul.txt", "NUL:"}) {
    SCOPED_TRACE(name);
    expect_run(sizemod({"-512", name}, g_scratch), 0, device);
    for (std::size_t units : {259, 260, 400}) {
      SCOPED_TRACE(units);
      CaseDir d;
      LongFile f = long_path(d, units, name);
      expect_run(sizemod({"-512", f.windows}, "/"), 0, device);
      expect_run(sizemod({"-512", f.relative}, d.path()), 0, device);
      expect_run(sizemod({"-512", f.windows.substr(2)}, d.path()), 0, device);  // from the root
      expect_run(sizemod({"-512", "Z:" + f.relative}, d.path()), 0, device);
    }
  }
  for (std::size_t units : {259, 260, 400}) {
    SCOPED_TRACE(units);
    CaseDir d;
    LongFile f = long_path(d, units, "missing\\NUL");
    expect_run(sizemod({"-512", f.windows}, "/"), 2, lookup_failure(3));
    // A separator doubled after the drive ("Z:\\tmp\..."): a drive path
    // still, never one typed as a device path.
    expect_run(sizemod({"-512", "Z:\\" + f.windows.substr(2)}, "/"), 2, lookup_failure(3));
    expect_run(sizemod({"-512", f.relative}, d.path()), 2, lookup_failure(3));
  }
}

// A device path typed as one ("\\.\C:\...") goes to the system as it
// stands, at any length, and is never taken for a server named ".".
TEST(LongPath, TypedDevicePaths) {
  CaseDir d;
  LongFile f = long_file(d, 400);
  expect_run(sizemod({"-512", "\\\\.\\C:\\" + std::string(300, 'x')}, "/"), 2, lookup_failure(2));
  expect_run(sizemod({"-512", "\\\\.\\" + f.windows}, "/"), 0, found());
}

// Wine has no network: it maps \\server\share to the folder
// dosdevices/unc/server/share of its prefix, so that a link there stands in
// for a share, and a server it has no folder for is a path not found (3),
// where Windows would ask the network. Those answers are Wine's own.
TEST(LongPath, UncPaths) {
  const char* prefix = getenv("WINEPREFIX");
  ASSERT_NE(prefix, nullptr) << "run under tests/win/with_wine.sh, which names the prefix";
  const std::string unc = std::string(prefix) + "/dosdevices/unc";
  // The server's name is this run's own (its scratch folder's), as runs
  // share a prefix.
  const std::string name = g_scratch.substr(g_scratch.rfind('/') + 1);
  const std::string server = unc + "/" + name;
  mkdir(unc.c_str(), 0755);
  mkdir(server.c_str(), 0755);
  CaseDir d;
  LongFile f = long_file(d, 1000);
  d.file("a.dat", 1000);
  // The link goes with the test, however it ends.
  struct Link {
    std::string path;
    ~Link() { unlink(path.c_str()); }
  } link{server + "/share"};
  unlink(link.path.c_str());
  ASSERT_EQ(symlink(d.path().c_str(), link.path.c_str()), 0) << link.path;
  const std::string share = "\\\\" + name + "\\share\\";
  struct Case {
    std::string name;
    int code;
    std::string expected;
  } cases[] = {
      {share + "a.dat", 1, answer("1000", "512", 1)},
      {share + f.relative, 0, found()},
      {slashes(share + f.relative), 0, found()},
      {share + f.relative.substr(0, f.relative.find('\\')) + "\\..\\" + f.relative, 0, found()},
      {"\\\\sizemod-nowhere\\share\\" + f.relative, 2, lookup_failure(3)},
      // A server with no share is no directory entry: the short form's
      // answer in every build.
      {"\\\\sizemod-nowhere", 2, lookup_failure(2)},
      {"\\\\sizemod-nowhere\\", 2, lookup_failure(2)},
      {"\\\\" + name, 2, lookup_failure(2)},
      {"//" + name + "/", 2, lookup_failure(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_run(sizemod({"-512", c.name}, "/"), c.code, c.expected);
  }
}

// The system's longest path is 32,767 units with its terminator, so the
// longest extended-length one 32,766: "\\?\" and 32,762 units. One unit more
// is too long. Here the name is past the 255 units a name takes, and Wine
// says not found.
TEST(LongPath, UpToTheSystemsLimit) {
  CaseDir d;
  const std::size_t base = native_path(d.path()).size() + 1;
  expect_run(sizemod({std::string(32762 - base, 'x')}, d.path()), 2, lookup_failure(2));
  expect_run(sizemod({std::string(32763 - base, 'x')}, d.path()), 2, lookup_failure(206));
  // The limit holds for the path looked up, not the one joined: 32,767
  // units, terminator not counted, of the current directory, "..\" (".\"
  // to make up the count) up to the root and down to a file, which resolve
  // to a short path, find the file.
  d.file("a.dat", 1000);
  const std::string down = native_path(d.path()).substr(3) + "\\a.dat";
  const std::size_t up = 32767 - base - down.size();
  std::string climb;
  for (std::size_t left = up; left % 3 != 0; left -= 2) climb += ".\\";
  while (climb.size() < up) climb += "..\\";
  ASSERT_EQ(base + climb.size() + down.size(), 32767u);
  expect_run(sizemod({"-500", climb + down}, d.path()), 0, answer("1000", "500", 0));
  // A UNC path's extended form is 6 units longer ("\\?\UNC\server\share..."):
  // 32,760 units is the longest that fits. Its line is short enough for a
  // command line with a one-letter program name.
  const std::string unc = "\\\\sizemod-nowhere\\share\\";
  const std::string fits = unc + std::string(32760 - unc.size(), 'x');
  expect_run(sizemod_line("s " + fits, d.path()), 2, lookup_failure(3));
  expect_run(sizemod_line("s " + fits + "x", d.path()), 2, lookup_failure(206));
}

}  // namespace
}  // namespace e2e
