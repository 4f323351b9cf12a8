#include "size_check.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(SizeCheck, RetCode) {
  constexpr std::uint64_t kMax = UINT64_MAX;
  struct Case {
    std::uint64_t size, dividesize;
    int expected;
  } cases[] = {
      {0, 0, 0},
      {1000, 0, 0},
      {0, 512, 0},
      {0, kMax, 0},
      {1000, 512, 1},
      {1000, 500, 0},
      {1000, 1000, 0},
      {1000, 1001, 1},
      {4294967296ULL, 4096, 0},
      {kMax, kMax, 0},
      {kMax, 2, 1},
      {kMax - 1, kMax, 1},
      {4294967297ULL, 4294967296ULL, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sizemod::ret_code(c.size, c.dividesize), c.expected)
        << c.size << " % " << c.dividesize;
  }
}

}  // namespace
