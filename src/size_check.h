// The size check: one directory lookup, the verdict and its report.
#pragma once

#include <cstdint>

namespace sizemod {

// The tool's result, which is also its exit code.
inline constexpr int kDivisible = 0;  // also: no record size given
inline constexpr int kNotDivisible = 1;
inline constexpr int kError = 2;

// kDivisible when size is a whole multiple of dividesize or dividesize is 0,
// else kNotDivisible.
int verdict(std::uint64_t size, std::uint64_t dividesize);

// Looks up the target path's directory entry (the file is never opened),
// prints the size line and the result line, and returns the verdict. When
// the lookup fails, or target is nullptr (too long to look up), prints the
// platform's code and text for that instead and returns kError.
int check_size(const char* target, std::uint64_t dividesize);

}  // namespace sizemod
