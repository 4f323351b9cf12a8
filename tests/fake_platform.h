// A fake of the platform layer's calls that the core makes
// (src/platform/platform.h; main's start-up is not among them), which the
// unit tests link in place of the real one: the current directory and the
// one entry it finds are the test's to set, and the error stream is a string.
// Every answer it gives is one a real platform gives: the current directory
// as the platform whose path rules the test names gives it, and the error
// texts in the encoding asked for.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace fake_platform {

inline constexpr int kMissing = 2;  // find_entry's code for every other path
inline constexpr int kNameTooLong = 36;

struct State {
  // The platform whose current directory the fake gives: kPosixPathRules or
  // kWindowsPathRules, the rules the test hands the command line; no others.
  platform::PathRules rules = platform::kPosixPathRules;
  // The current directory's name as the system holds it; "": removed, none
  // to look from. Given as that platform gives it: on Windows nothing (0)
  // when it does not fit; on POSIX "." when it does not fit or does not
  // begin with "/", as for a directory the system cannot name.
  std::string current_directory;
  int directory_calls = 0;
  std::string known;           // the one path find_entry finds
  std::uint64_t size = 0;      // and its entry's size
  std::string asked;           // the last path find_entry was given
  int open_searches = 0;       // begun and not ended
  int unreleased_texts = 0;    // error texts given and not released
  std::string written;         // every byte written to the error stream
  int open_at_last_write = 0;  // searches open when it was last written to
};

// The fake's state, fresh after reset().
State& state();
void reset();

// The text ErrorText gives for a code in an encoding, as a platform gives
// it there: Japanese in UTF-8 (a POSIX UTF-8 locale, a Windows console) and
// in code page 932 (Windows), the C locale's English in EUC-JP (POSIX).
std::string text_of(int code, platform::TextEncoding encoding);

}  // namespace fake_platform
