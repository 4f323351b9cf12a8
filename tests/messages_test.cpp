#include "messages.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace {

using sizemod::Arg;
using sizemod::Text;

void append(void* context, const char* data, std::size_t size) {
  static_cast<std::string*>(context)->append(data, size);
}

std::string formatted(std::string_view fmt, std::initializer_list<Arg> args) {
  std::string out;
  sizemod::Sink sink{append, &out, 0, {}};
  sizemod::format(sink, fmt, args.begin(), args.size());
  sizemod::finish(sink);
  return out;
}

// The byte lengths the texts have in code page 932 (the end-to-end tests
// compare every byte of them).
TEST(Catalogue, Lengths) {
  struct Case {
    Text text;
    std::size_t length;
  } cases[] = {
      {Text::kUsage, 284},          {Text::kArgumentCount, 24}, {Text::kRecordLength, 44},
      {Text::kSecondFileName, 46},  {Text::kWildcard, 44},      {Text::kCurrentDirectory, 46},
      {Text::kMissingFileName, 38}, {Text::kLookupFailure, 26}, {Text::kSizeLine, 56},
      {Text::kResultLine, 15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sizemod::catalogue_text(c.text).size(), c.length) << static_cast<int>(c.text);
  }
}

TEST(Format, Conversions) {
  using sizemod::int_arg;
  using sizemod::string_arg;
  using sizemod::u64_arg;
  struct Case {
    std::string_view fmt;
    std::initializer_list<Arg> args;
    std::string expected;
  } cases[] = {
      {"ReturnCode(%d)", {int_arg(0)}, "ReturnCode(0)"},
      {"%d", {int_arg(-7)}, "-7"},
      {"%d", {int_arg(INT_MIN)}, "-2147483648"},
      {"%d", {int_arg(INT_MAX)}, "2147483647"},
      {"%I64u", {u64_arg(0)}, "0"},
      {"%I64u", {u64_arg(UINT64_MAX)}, "18446744073709551615"},
      {"%I64ubytes/%I64ubytes", {u64_arg(1024), u64_arg(512)}, "1024bytes/512bytes"},
      // Inserted text is never read as a format.
      {"[%s]", {string_arg("%d %s %I64u %%")}, "[%d %s %I64u %%]"},
      {"[%s]", {string_arg("")}, "[]"},
      // Anything else after "%" stands as it is; a missing or mismatched value
      // writes nothing.
      {"100% %x %I64d %", {}, "100% %x %I64d %"},
      {"a%db%sc", {}, "abc"},
      {"%d|%s", {u64_arg(5), int_arg(5)}, "|"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatted(c.fmt, c.args), c.expected) << c.fmt;
}

TEST(Format, EveryLfBecomesCrLf) {
  using sizemod::string_arg;
  EXPECT_EQ(formatted("a\nb\n", {}), "a\r\nb\r\n");
  EXPECT_EQ(formatted("\n\n", {}), "\r\n\r\n");
  // Inside inserted text too, so a platform text ending in CR LF comes out
  // as CR CR LF; a lone CR is left alone.
  EXPECT_EQ(formatted("e%s\nR", {string_arg("text.\r\n")}), "etext.\r\r\n\r\nR");
  EXPECT_EQ(formatted("%s", {string_arg("a\rb")}), "a\rb");
}

TEST(Format, LongOutputIsFlushedWhole) {
  // Longer than the sink's buffer, with line ends falling on its boundary.
  std::string text;
  for (int i = 0; i < 300; ++i) text += (i % 85 == 84) ? '\n' : static_cast<char>('a' + i % 26);
  std::string expected;
  for (char c : text) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(formatted("%s", {sizemod::string_arg(text.c_str())}), expected);
  std::string lines(1000, '\n');
  EXPECT_EQ(formatted(lines, {}).size(), 2000u);
}

}  // namespace
