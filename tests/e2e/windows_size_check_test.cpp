// The Windows program's lookup: path forms only Windows has, names that end in
// the byte 0x5C, paths past the system's limit, the directory search's own
// wildcards, and the system folders a 32-bit process sees redirected.
#include <stdlib.h>

#include "harness.h"

namespace e2e {
namespace {

// Root-relative, and relative to the current directory of drive Z:, are used
// as they are and reach the file they name.
TEST(SizeCheck, RootedAndDriveRelativePaths) {
  CaseDir d;
  d.dir("sub");
  std::string file = d.file("sub/a.dat", 2048);
  const std::string divisible = answer("2048", "512", 0);
  std::string rooted = native_path(file).substr(2);
  expect_run(sizemod({"-512", rooted}, d.path()), 0, divisible);
  expect_run(sizemod({"-512", "Z:sub\\a.dat"}, d.path()), 0, divisible);
  expect_run(sizemod({"-512", "z:a.dat"}, d.path() + "/sub"), 0, divisible);
}

// A file name whose characters end in the byte 0x5C (code page 932).
TEST(SizeCheck, NameWhoseCharactersEndInByte5C) {
  CaseDir d;
  d.dir("sub");
  std::string table = "\u8868\u30BD";  // 0x95 0x5C, 0x83 0x5C
  d.file("sub/" + table + ".dat", 1024);
  expect_run(sizemod({"-512", "sub\\" + to_cp932(table) + ".dat"}, d.path()), 0,
             answer("1024", "512", 0));
  expect_run(sizemod({"-512", native_path(d.path()) + "\\sub\\" + to_cp932(table) + ".dat"}, "/"),
             0, answer("1024", "512", 0));
}

// A path past the system's 32,767 UTF-16 units: a lookup failure, never a
// cut name. A command line holds at most 32,767 characters, so only with the
// current directory in front, in one-byte characters or in three-byte ones
// (UTF-8, as the tool holds them: 98,250 bytes). Within that limit the
// system answers, here for a name past 255 units: Wine says not found.
TEST(SizeCheck, NamesTooLongForAnyPath) {
  CaseDir d;
  std::string sep(1, separator());
  std::string kanji;
  for (int i = 0; i < 32750; ++i) kanji += "\u8868";
  for (const std::string& name : {std::string(32750, 'x'), to_cp932(kanji)}) {
    SCOPED_TRACE(name.size());
    expect_run(sizemod({name}, d.path()), 2, lookup_failure(206));
  }
  for (const std::string& name :
       {std::string(1000, 'x'), sep + std::string(1000, 'x'), sep + std::string(32750, 'x')}) {
    SCOPED_TRACE(name.size());
    expect_run(sizemod({name}, d.path()), 2, lookup_failure(2));
  }
}

// The directory search reads "<", ">" and '"' as wildcards, and no Windows
// name can hold them: the lookup fails as an invalid name, in the file name
// or in a directory part, and never answers for another file.
TEST(SizeCheck, SearchWildcardsNameNoFile) {
  CaseDir d;
  d.file("abc.dat", 1000);
  for (const char* name : kSearchWildcardNames) {
    SCOPED_TRACE(name);
    expect_run(sizemod({"-512", name}, d.path()), 2, lookup_failure(123));
  }
  d.dir("sub");
  d.file("sub/abc.dat", 1000);
  expect_run(sizemod({"-512", "s>b\\abc.dat"}, d.path()), 2, lookup_failure(123));
}

// Whether the program under test is a 32-bit x86 one, read from its PE
// header (the machine field after the "PE\0\0" that e_lfanew points to).
bool is_x86_program() {
  const std::string exe = read_file(g_options.tool);
  if (exe.size() < 0x40) return false;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(exe[i]); };
  const std::size_t pe = byte(0x3C) | byte(0x3D) << 8 | byte(0x3E) << 16 | byte(0x3F) << 24;
  return pe + 6 <= exe.size() && exe.compare(pe, 4, std::string("PE\0\0", 4)) == 0 &&
         (byte(pe + 4) | byte(pe + 5) << 8) == 0x014C;
}

// Wine's 64-bit prefix runs the x86 program as a 64-bit Windows runs it, a
// WOW64 process, whose "C:\windows\system32" is SysWOW64 unless it turns
// that off. Both programs answer for the files the names spell: here twins
// of other sizes in the two folders, put into the prefix for the test.
TEST(SizeCheck, SystemFoldersAreNotRedirected) {
  const char* prefix = getenv("WINEPREFIX");
  ASSERT_NE(prefix, nullptr) << "run under tests/win/with_wine.sh, which names the prefix";
  const std::string windows = std::string(prefix) + "/drive_c/windows";
  // The names are this run's own (its scratch folder's), as runs share a
  // prefix.
  const std::string own = g_scratch.substr(g_scratch.rfind('/') + 1);
  const std::string native = windows + "/system32", wow = windows + "/syswow64";
  // What the test puts into the prefix goes with it, however it ends.
  struct Made {
    std::vector<std::string> paths;
    ~Made() {
      for (const std::string& p : paths) remove_tree(p);
    }
  } made{{native + "/" + own + "-twin.dat", wow + "/" + own + "-twin.dat",
          wow + "/" + own + "-wow.dat", native + "/" + own + "-deep", wow + "/" + own + "-deep"}};
  write_file(native + "/" + own + "-twin.dat", std::string(2048, 'n'));
  write_file(wow + "/" + own + "-twin.dat", std::string(1000, 'w'));
  write_file(wow + "/" + own + "-wow.dat", std::string(1024, 'w'));
  // A path past MAX_PATH under each folder, by the same names.
  std::string deep = own + "-deep";
  for (const std::string& root : {native, wow}) {
    std::string dir = root + "/" + own + "-deep";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0) << dir;
    for (int i = 0; i < 4; ++i) {
      dir += "/" + std::string(80, 'd');
      ASSERT_EQ(mkdir(dir.c_str(), 0755), 0) << dir;
    }
    write_file(dir + "/f.dat", std::string(root == native ? 1536 : 1000, 'f'));
  }
  for (int i = 0; i < 4; ++i) deep += "\\" + std::string(80, 'd');
  const std::string system32 = "C:\\windows\\system32\\";
  ASSERT_GT((system32 + deep + "\\f.dat").size(), 260u);
  struct Case {
    std::string name;
    std::string cwd;  // Windows' name for it; "" for the case's own
    int code;
    std::string expected;
  } cases[] = {
      {system32 + own + "-twin.dat", "", 0, answer("2048", "512", 0)},
      {"c:\\WINDOWS\\System32\\" + own + "-twin.dat", "", 0, answer("2048", "512", 0)},
      {system32 + own + "-wow.dat", "", 2, lookup_failure(2)},  // only in SysWOW64
      {"C:\\windows\\syswow64\\" + own + "-twin.dat", "", 1, answer("1000", "512", 1)},
      {own + "-twin.dat", "C:\\windows\\system32", 0, answer("2048", "512", 0)},
      {system32 + deep + "\\f.dat", "", 0, answer("1536", "512", 0)},
  };
  CaseDir d;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " in " + (c.cwd.empty() ? "the case directory" : c.cwd));
    const std::string cwd = c.cwd.empty() ? native_path(d.path()) : c.cwd;
    expect_run(sizemod_wide("sizemod.exe -512 " + c.name, d.path(), cwd), c.code, c.expected);
  }
  // "sysnative" is the name by which a WOW64 process reaches the real
  // System32, and a 64-bit process has no such folder. Wine keeps that name
  // with the redirection off, so there the x86 program finds the real
  // System32's file: never the SysWOW64 one.
  const std::string sysnative = "C:\\windows\\sysnative\\" + own + "-twin.dat";
  SCOPED_TRACE(sysnative);
  expect_run(sizemod_wide("sizemod.exe -512 " + sysnative, d.path(), native_path(d.path())),
             is_x86_program() ? 0 : 2,
             is_x86_program() ? answer("2048", "512", 0) : lookup_failure(3));
}

}  // namespace
}  // namespace e2e
