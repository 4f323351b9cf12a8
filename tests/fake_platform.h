// A fake of the platform layer's calls that the core makes
// (src/platform/platform.h; main's start-up is not among them), which the
// unit tests link in place of the real one: the current directory and the
// one entry it finds are the test's to set, and the error stream is a string.
#pragma once

#include <cstdint>
#include <string>

namespace fake_platform {

inline constexpr int kMissing = 2;  // find_entry's code for every other path
inline constexpr int kNameTooLong = 36;

struct State {
  std::string current_directory;  // "": none to be had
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

// The text error_text gives for a code.
std::string text_of(int code);

}  // namespace fake_platform
