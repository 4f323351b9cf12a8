#include "size_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fake_platform.h"
#include "messages.h"

namespace {

// Only what the end-to-end answers (files of 0 to 4 GiB) and the reports
// below cannot show: a size near 2^64, which floating point rounds, and a
// record size past 32 bits whose low 32 bits are 0.
TEST(SizeCheck, Verdict) {
  constexpr std::uint64_t kMax = UINT64_MAX;
  struct Case {
    std::uint64_t size, dividesize;
    int expected;
  } cases[] = {
      {kMax, 2, 1},                       // a double rounds it to 2^64, even
      {4294967297ULL, 4294967296ULL, 1},  // 32 bits of the record size would be 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sizemod::verdict(c.size, c.dividesize), c.expected)
        << c.size << " % " << c.dividesize;
  }
}

struct Checked {
  int code;
  std::string text;  // what went to the error stream, UTF-8 with LF
};

// Runs the check against the fake platform, which knows one entry: known,
// of size bytes.
Checked check(const char* path, std::uint64_t dividesize, const std::string& known,
              std::uint64_t size = 0,
              platform::TextEncoding encoding = platform::TextEncoding::kUtf8) {
  fake_platform::reset();
  fake_platform::state().known = known;
  fake_platform::state().size = size;
  sizemod::use_encoding(encoding);
  const int code = sizemod::check_size(path, dividesize);
  return Checked{code, fake_platform::state().written};
}

TEST(SizeCheck, ReportsTheEntryItFinds) {
  struct Case {
    std::uint64_t size, dividesize;
    int code;
    const char* text;
  } cases[] = {
      {2048, 512, 0, "対象ファイルサイズ 2048bytes/レコードサイズ 512bytes\nReturnCode(0)\n"},
      {1000, 512, 1, "対象ファイルサイズ 1000bytes/レコードサイズ 512bytes\nReturnCode(1)\n"},
      {4294967296ULL, 0, 0,
       "対象ファイルサイズ 4294967296bytes/レコードサイズ 0bytes\nReturnCode(0)\n"},
  };
  for (const Case& c : cases) {
    Checked got = check("/data/a.dat", c.dividesize, "/data/a.dat", c.size);
    EXPECT_EQ(got.code, c.code) << c.size;
    EXPECT_EQ(got.text, c.text) << c.size;
    EXPECT_EQ(fake_platform::state().asked, "/data/a.dat");
    EXPECT_EQ(fake_platform::state().open_at_last_write, 0)
        << "the search is ended before the result line";
  }
}

// The platform's code and its text, fetched in the stream's encoding and
// released once printed; no size line. A path too long to hold is never
// looked up and fails as the platform's name-too-long error.
TEST(SizeCheck, AFailedLookupGivesThePlatformsCodeAndText) {
  using platform::TextEncoding;
  struct Case {
    const char* path;
    int code;
    TextEncoding encoding;
    std::string line_end;
  } cases[] = {
      {"a.dat", fake_platform::kMissing, TextEncoding::kUtf8, "\n"},
      {nullptr, fake_platform::kNameTooLong, TextEncoding::kUtf8, "\n"},
      {"a.dat", fake_platform::kMissing, TextEncoding::kCp932, "\r\n"},
      {"a.dat", fake_platform::kMissing, TextEncoding::kEucJp, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.encoding));
    Checked got = check(c.path, 512, "elsewhere", 0, c.encoding);
    EXPECT_EQ(got.code, 2);
    EXPECT_EQ(got.text, "error(" + std::to_string(c.code) + ")" +
                            fake_platform::text_of(c.code, c.encoding) + c.line_end +
                            "ReturnCode(2):");
    EXPECT_EQ(fake_platform::state().asked, c.path ? c.path : "");
    EXPECT_EQ(fake_platform::state().unreleased_texts, 0);
  }
}

}  // namespace
