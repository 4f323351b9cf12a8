// The tool's entry: the command line, the record size and the target path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sizemod {

// The most arguments the command line takes, program name not counted; with
// more, nothing is read.
inline constexpr int kMaxArguments = 3;

// What ends a run before any lookup; each has its own catalogue text.
enum class Fault : unsigned char {
  kNone,
  kArgumentCount,     // fewer than one or more than three arguments
  kRecordLength,      // a byte after "-" is not a digit
  kSecondFileName,    // more than one file argument
  kWildcard,          // "*" or "?" in the file argument
  kCurrentDirectory,  // the file argument needs the current directory and it cannot be had
  kMissingFileName,   // no file argument at all
};

// The services the command line draws on; the tool passes the platform's,
// tests pass their own.
struct Environment {
  std::size_t (*current_directory)(char* buffer, std::size_t size);  // 0: cannot be obtained
  char separator;
};

struct Request {
  Fault fault;
  std::uint64_t dividesize;  // 0: no divisibility test
  std::size_t target_length;
  bool target_too_long;  // the target path did not fit in the buffer given
};

// Reads argv (argc entries, program name first and unused) from left to
// right; the first fault ends the reading and is returned. Otherwise the
// target path is in target, NUL-terminated, unless it was too long for
// target_size bytes.
Request read_command_line(int argc, const char* const* argv, const Environment& env, char* target,
                          std::size_t target_size);

// An option: "-" then ASCII digits only, read as a decimal modulo 2^64; "-"
// alone is 0. Returns false for any other byte after the "-".
bool parse_dividesize(std::string_view option, std::uint64_t* value);

// Whether the argument starts with a drive: its second byte is ":". The
// arguments are UTF-8 on Windows, where every byte of a multi-byte character
// is 0x80 or above, so ":" (0x3A) is never part of one, and the first byte of
// an argument whose second byte is ":" is a character of its own. Length
// plays no part either: a drive-absolute path past 260 bytes is still one.
bool has_drive(std::string_view arg);

// Whether the argument names its file by itself (a drive, or a first byte of
// "\" or "/"), rather than relative to the current directory.
bool is_used_unchanged(std::string_view arg);

// The whole run: reads the command line, reports a fault or checks the file,
// and returns the exit code.
int run(int argc, const char* const* argv);

}  // namespace sizemod
