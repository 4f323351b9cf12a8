#include "command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fake_platform.h"

namespace {

using sizemod::Fault;

TEST(Dividesize, Values) {
  struct Case {
    const char* option;
    std::uint64_t value;
  } cases[] = {
      {"-", 0},
      {"-0", 0},
      {"-512", 512},
      {"-007", 7},
      {"-18446744073709551615", UINT64_MAX},
      {"-18446744073709551616", 0},  // 2^64 wraps
      {"-18446744073709551617", 1},
      {"-000000000000000000000000000042", 42},
  };
  for (const Case& c : cases) {
    std::uint64_t value = 12345;
    EXPECT_TRUE(sizemod::parse_dividesize(c.option, &value)) << c.option;
    EXPECT_EQ(value, c.value) << c.option;
  }
}

TEST(Dividesize, EveryByteButADigitIsRefused) {
  for (int b = 1; b < 256; ++b) {
    const char option[] = {'-', '1', static_cast<char>(b), '2', '\0'};
    std::uint64_t value = 0;
    EXPECT_EQ(sizemod::parse_dividesize(option, &value), b >= '0' && b <= '9') << b;
  }
  for (const char* option :
       {"-12a", "-+5", "-1 2", "--5", "-\x82\x50"}) {  // 0x82 0x50: full-width 1
    std::uint64_t value = 0;
    EXPECT_FALSE(sizemod::parse_dividesize(option, &value)) << option;
  }
}

// Windows roots a name with a drive or a first "\" or "/"; POSIX only with
// a first "/", where "\c" and "C:b" are names in the current directory.
TEST(TargetPath, RootedOrRelative) {
  struct Case {
    const char* arg;
    bool windows, posix;
  } cases[] = {
      {"C:\\data\\a.dat", true, false},
      {"C:\\", true, false},
      {"C:..", true, false},
      {"C:a.dat", true, false},
      {"C:b", true, false},
      {"z:", true, false},
      {"\\data\\a.dat", true, false},
      {"\\c", true, false},
      {"/data/a.dat", true, true},
      {"/", true, true},
      {"\\\\server\\share\\a.dat", true, false},
      {"a.dat", false, false},
      {"sub\\a.dat", false, false},
      {"sub/a.dat", false, false},
      {"", false, false},
      {"C", false, false},
      {"ab:c", false, false},
      {":a", false, false},
      {"./a", false, false},
      // The drive is the first two bytes, whatever follows: a name whose
      // characters end in 0x5C, a lone lead byte at the end.
      {"C:\\\x95\x5C\\\x8F\x5C.dat", true, false},
      {"C:\\a\x82", true, false},
      // A double-byte character never has ":" as its second byte, so a
      // first byte of 0x81 or above is still a drive letter of sorts.
      {"\x81:x", true, false},
      {"\x82\x60", false, false},  // a full-width letter is no drive
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sizemod::is_rooted(c.arg, true), c.windows) << c.arg;
    EXPECT_EQ(sizemod::is_rooted(c.arg, false), c.posix) << c.arg;
  }
}

// The system a command line is read on: its path rules and its current
// directory (nullptr: none to be had).
struct System {
  platform::PathRules rules;
  const char* directory;
};
constexpr platform::PathRules kWindows = platform::kWindowsPathRules;
constexpr platform::PathRules kPosix = platform::kPosixPathRules;
const System kWork{kWindows, "C:\\work"};
const System kRoot{kWindows, "C:\\"};
const System kNoDirectory{kWindows, nullptr};
// As on POSIX: the system resolves a relative name itself.
const System kResolving{kPosix, "/work"};
const System kResolvingNoDirectory{kPosix, nullptr};
// A directory whose name does not fit the buffer, which POSIX gives as ".".
const std::string kPastPathMax = "/" + std::string(platform::kMaxPath, 'd');
const System kResolvingPastPathMax{kPosix, kPastPathMax.c_str()};

// No fault: the path is looked up.
constexpr std::optional<Fault> kAccepted = std::nullopt;

// The path buffer, and a guard behind it that nothing may touch.
struct {
  sizemod::PathBuffer buffer;
  char guard[8];
} g_path;

sizemod::Request read_request(std::vector<const char*> args, const System& system) {
  args.insert(args.begin(), "sizemod");
  fake_platform::reset();
  fake_platform::state().rules = system.rules;
  fake_platform::state().current_directory = system.directory ? system.directory : "";
  const platform::Arguments arguments{static_cast<int>(args.size()),
                                      std::span<const char* const>(args)};
  return sizemod::read_command_line(arguments, system.rules, g_path.buffer);
}

struct Outcome {
  std::optional<Fault> fault;
  std::uint64_t dividesize;
  std::string path;  // the path looked up: the directory, the separator and the name, or the name
};

Outcome read(std::vector<const char*> args, const System& system) {
  sizemod::Request r = read_request(std::move(args), system);
  std::string path;
  if (!r.fault) path = r.path != nullptr ? r.path : "(too long to hold)";
  return Outcome{r.fault, r.dividesize, path};
}

TEST(CommandLine, Outcomes) {
  struct Case {
    std::vector<const char*> args;
    const System* system;
    std::optional<Fault> fault;
    std::uint64_t dividesize;
    std::string path;
  } cases[] = {
      {{}, &kWork, Fault::kArgumentCount, 0, ""},
      {{"-1", "-2", "a", "b"}, &kWork, Fault::kArgumentCount, 0, ""},
      {{"a.dat"}, &kWork, kAccepted, 0, "C:\\work\\a.dat"},
      {{"-512", "a.dat"}, &kWork, kAccepted, 512, "C:\\work\\a.dat"},
      {{"a.dat", "-512"}, &kWork, kAccepted, 512, "C:\\work\\a.dat"},
      {{"-512", "-7", "a.dat"}, &kWork, kAccepted, 7, "C:\\work\\a.dat"},
      {{"-", "a.dat"}, &kWork, kAccepted, 0, "C:\\work\\a.dat"},
      {{""}, &kWork, kAccepted, 0, "C:\\work\\"},
      {{"C:\\data\\a.dat"}, &kWork, kAccepted, 0, "C:\\data\\a.dat"},
      {{"\\data\\a.dat"}, &kWork, kAccepted, 0, "\\data\\a.dat"},
      {{"sub\\a.dat"}, &kWork, kAccepted, 0, "C:\\work\\sub\\a.dat"},
      {{"..\\a.dat"}, &kWork, kAccepted, 0, "C:\\work\\..\\a.dat"},
      // One separator, also behind a directory that ends in one.
      {{"a.dat"}, &kRoot, kAccepted, 0, "C:\\\\a.dat"},
      // An unchanged argument needs no current directory.
      {{"C:\\data\\a.dat"}, &kNoDirectory, kAccepted, 0, "C:\\data\\a.dat"},
      {{"/data/a.dat"}, &kNoDirectory, kAccepted, 0, "/data/a.dat"},
      {{"a.dat"}, &kNoDirectory, Fault::kCurrentDirectory, 0, ""},
      {{"-12a", "a.dat"}, &kWork, Fault::kBadDividesize, 0, ""},
      {{"-1 2"}, &kWork, Fault::kBadDividesize, 0, ""},
      {{"-1", "-2", "-3"}, &kWork, Fault::kMissingFileName, 0, ""},
      {{"-1"}, &kWork, Fault::kMissingFileName, 0, ""},
      {{"a", "b"}, &kWork, Fault::kSecondFileName, 0, ""},
      {{"a*"}, &kWork, Fault::kWildcard, 0, ""},
      {{"C:\\?\\a"}, &kWork, Fault::kWildcard, 0, ""},
      // The first fault ends the reading: what follows is never looked at.
      {{"a*", "-x"}, &kWork, Fault::kWildcard, 0, ""},
      {{"-x", "a*"}, &kWork, Fault::kBadDividesize, 0, ""},
      {{"a", "b*"}, &kWork, Fault::kSecondFileName, 0, ""},
      {{"a", "b", "-x"}, &kWork, Fault::kSecondFileName, 0, ""},
      {{"a", "b"}, &kNoDirectory, Fault::kCurrentDirectory, 0, ""},
      // Where the system resolves a relative name, it stands as given; the
      // current directory must still be there.
      {{"-5", "sub/a.dat"}, &kResolving, kAccepted, 5, "sub/a.dat"},
      {{""}, &kResolving, kAccepted, 0, ""},
      {{"/data/a.dat"}, &kResolvingNoDirectory, kAccepted, 0, "/data/a.dat"},
      {{"a.dat"}, &kResolvingNoDirectory, Fault::kCurrentDirectory, 0, ""},
      {{"C:b"}, &kResolvingNoDirectory, Fault::kCurrentDirectory, 0, ""},
      {{"\\c"}, &kResolvingNoDirectory, Fault::kCurrentDirectory, 0, ""},
      {{"C:b"}, &kResolving, kAccepted, 0, "C:b"},
      {{"a.dat"}, &kResolvingPastPathMax, kAccepted, 0, "a.dat"},
  };
  for (const Case& c : cases) {
    Outcome o = read(c.args, *c.system);
    std::string line;
    for (const char* a : c.args) line += std::string("[") + a + "]";
    EXPECT_EQ(o.fault, c.fault) << line;
    if (!c.fault) {
      EXPECT_EQ(o.dividesize, c.dividesize) << line;
      EXPECT_EQ(o.path, c.path) << line;
    }
  }
}

TEST(CommandLine, CurrentDirectoryIsAskedOnlyWhenNeeded) {
  read({"-512", "C:\\a.dat"}, kWork);
  EXPECT_EQ(fake_platform::state().directory_calls, 0);
  read({"-512", "a.dat"}, kWork);
  EXPECT_EQ(fake_platform::state().directory_calls, 1);
}

TEST(CommandLine, AnUnjoinedPathIsTheArgumentItself) {
  // No copy and no limit of its own: the lookup takes the name as given.
  const std::string name(100000, 'x');
  EXPECT_EQ(read_request({name.c_str()}, kResolving).path, name.c_str());
  const std::string rooted = "C:\\" + name;
  EXPECT_EQ(read_request({rooted.c_str()}, kWork).path, rooted.c_str());
  // Joined it is too long to hold, but a later fault still comes first.
  EXPECT_EQ(read({name.c_str()}, kWork).path, "(too long to hold)");
  EXPECT_EQ(read({name.c_str(), "-x"}, kWork).fault, Fault::kBadDividesize);
}

TEST(CommandLine, AJoinedPathFitsTheBufferWithItsTerminatorOrIsNone) {
  // Windows' rules, the platform that joins, with this build's buffer (POSIX's size).
  const std::string directory = "C:\\" + std::string(platform::kMaxPath - 6, 'd');
  const System near_full{kWindows, directory.c_str()};
  // The directory, the separator, one byte and the terminator fill it.
  EXPECT_EQ(read({"a"}, near_full).path.size(), platform::kMaxPath - 1);
  EXPECT_EQ(read({"ab"}, near_full).path, "(too long to hold)");
  const std::string fuller = directory + "d";
  EXPECT_EQ(read({"a"}, System{near_full.rules, fuller.c_str()}).path, "(too long to hold)");
  EXPECT_EQ(read({"abc"}, near_full).path, "(too long to hold)");
  EXPECT_EQ(std::string(g_path.guard, sizeof g_path.guard), std::string(sizeof g_path.guard, '\0'))
      << "nothing is written past the buffer";
}

}  // namespace
