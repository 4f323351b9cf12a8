// Fuzz target: splitting a command-line string.
// Input: the command line (UTF-8, or any bytes). Checks, besides memory safety (the output buffer
// is exactly as large as the contract asks):
//  - the count is never below what was stored, and every stored argument is
//    NUL-terminated inside the buffer;
//  - no argument holds a byte that is not in the line, and the stored bytes
//    never outnumber the line's;
//  - storing fewer arguments does not change the count or the first ones.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "arg_split.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  bool present[256] = {};
  for (unsigned char c : line) present[c] = true;

  constexpr int kMax = 64;
  std::vector<char> out(line.size() + kMax);
  const char* args[kMax] = {};
  int count = sizemod::split_arguments(line, out.data(), out.size(), args, kMax);
  FUZZ_CHECK(count >= 0);
  int stored = count < kMax ? count : kMax;
  std::size_t bytes = 0;
  for (int i = 0; i < stored; ++i) {
    FUZZ_CHECK(args[i] >= out.data() && args[i] < out.data() + out.size());
    std::size_t n = strnlen(args[i], static_cast<std::size_t>(out.data() + out.size() - args[i]));
    FUZZ_CHECK(args[i] + n < out.data() + out.size());  // terminated inside the buffer
    for (std::size_t j = 0; j < n; ++j) FUZZ_CHECK(present[static_cast<unsigned char>(args[i][j])]);
    bytes += n;
  }
  FUZZ_CHECK(bytes <= line.size());

  // Fewer slots: the same count and the same first arguments.
  constexpr int kFew = 3;
  std::vector<char> few_out(line.size() + kFew);
  const char* few[kFew] = {};
  FUZZ_CHECK(sizemod::split_arguments(line, few_out.data(), few_out.size(), few, kFew) == count);
  for (int i = 0; i < kFew && i < count; ++i) FUZZ_CHECK(std::strcmp(few[i], args[i]) == 0);
  return 0;
}
