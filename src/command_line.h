// The command line: the record size and the path to look up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "messages.h"
#include "platform/platform.h"

namespace sizemod {

// The most arguments the command line takes, program name not counted; with
// more, nothing is read.
inline constexpr int kMaxArguments = 3;

// Where a relative name is joined behind the current directory. It holds the
// longest path the platform takes (about 96 KiB on Windows), so main's is
// static: a stack frame that large is touched page by page at every start
// (MinGW's stack probe), a static buffer only as far as it is written.
struct PathBuffer {
  char bytes[platform::kMaxPath];
};

struct Request {
  std::optional<Fault> fault;  // none: path is looked up
  std::uint64_t dividesize;    // 0: no divisibility test
  // The path to look up, NUL-terminated: the file argument itself, or the
  // current directory, one separator and the argument, unchanged, in the
  // caller's PathBuffer. nullptr when that does not fit the buffer,
  // terminator included: too long to look up.
  const char* path;
};

// Reads the arguments (program name first and unused) from left to right;
// the first fault ends the reading and is returned. The current directory is
// asked for only for a file argument that is not rooted, whether it is
// joined or not: a run that cannot have it ends with Fault::kCurrentDirectory.
Request read_command_line(const platform::Arguments& args, const platform::PathRules& rules,
                          PathBuffer& buffer);

// Prints what a fault prints: its text, after the usage banner for the two
// faults that show it.
void report_fault(Fault fault);

// An option: "-" then ASCII digits only, read as a decimal modulo 2^64; "-"
// alone is 0. Returns false for any other byte after the "-".
bool parse_dividesize(std::string_view option, std::uint64_t* value);

// Whether the argument starts with a drive: its second byte is ":". The
// arguments are UTF-8 on Windows, where no byte of a multi-byte character is
// ":", so the first byte is a character of its own; and length plays no part.
bool has_drive(std::string_view arg);

// Whether the argument is rooted, naming its file by itself rather than
// relative to the current directory: a first byte of "/", and where
// drives_and_backslashes is set (Windows) also a first byte of "\" or a drive.
bool is_rooted(std::string_view arg, bool drives_and_backslashes);

}  // namespace sizemod
