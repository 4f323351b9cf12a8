// The size check: one directory lookup, the verdict and its report.
#pragma once

#include <cstdint>

#include "command_line.h"
#include "platform/platform.h"

namespace sizemod {

// The tool's result, which is also its exit code.
inline constexpr int kDivisible = 0;  // also: no record size given
inline constexpr int kNotDivisible = 1;
inline constexpr int kError = 2;

// kDivisible when size is a whole multiple of dividesize or dividesize is 0,
// else kNotDivisible.
int verdict(std::uint64_t size, std::uint64_t dividesize);

// The lookup services the check draws on; main passes the platform's, tests
// pass their own.
struct Lookup {
  bool (*find_entry)(const char* path, platform::Entry* entry, int* error);
  void (*end_find)(platform::Entry* entry);
  int name_too_long_error;  // for a target path longer than the tool holds
};

// Looks up the target's directory entry (the file is never opened), prints
// the size line and the result line, and returns the verdict. When the
// lookup fails, or the target path is too long to hold, prints the
// platform's code and text for it instead and returns kError.
int check_size(const Target& target, std::uint64_t dividesize, const Lookup& lookup);

}  // namespace sizemod
