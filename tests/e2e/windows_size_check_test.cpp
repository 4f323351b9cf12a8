// The Windows program's lookup: path forms only Windows has, names that end in
// the byte 0x5C, paths past the system's limit, and the directory search's
// own wildcards.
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

}  // namespace
}  // namespace e2e
