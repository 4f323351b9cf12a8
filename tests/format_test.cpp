#include "format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using sizemod::Value;

// Formats through a buffer of 256 bytes, so that longer output is handed on
// in pieces.
char g_buffer[256];

std::string formatted(std::string_view fmt, std::initializer_list<Value> values) {
  std::string out;
  sizemod::Sink sink{test_support::append_to_string, &out, g_buffer, sizeof g_buffer};
  sizemod::format(sink, fmt, values.begin(), values.size());
  sizemod::finish(sink);
  return out;
}

Value d(int v) {
  return Value{.i = v};
}
Value s(const char* v) {
  return Value{.s = v};
}
Value u(std::uint64_t v) {
  return Value{.u = v};
}

TEST(Format, Conversions) {
  struct Case {
    std::string_view fmt;
    std::initializer_list<Value> values;
    std::string expected;
  } cases[] = {
      {"ReturnCode(%d)", {d(0)}, "ReturnCode(0)"},
      {"%d", {d(-7)}, "-7"},
      {"%d", {d(INT_MIN)}, "-2147483648"},
      {"%d", {d(INT_MAX)}, "2147483647"},
      {"%I64u", {u(0)}, "0"},
      {"%I64u", {u(UINT64_MAX)}, "18446744073709551615"},
      {"%I64ubytes/%I64ubytes", {u(1024), u(512)}, "1024bytes/512bytes"},
      // Inserted text is never read as a format.
      {"[%s]", {s("%d %s %I64u %%")}, "[%d %s %I64u %%]"},
      {"[%s]", {s("")}, "[]"},
      // Anything else after "%" stands as it is; a missing value writes
      // nothing.
      {"100% %x %I64d %", {}, "100% %x %I64d %"},
      {"a%db%sc", {}, "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatted(c.fmt, c.values), c.expected) << c.fmt;
}

TEST(Format, EveryLfBecomesCrLf) {
  EXPECT_EQ(formatted("a\nb\n", {}), "a\r\nb\r\n");
  EXPECT_EQ(formatted("\n\n", {}), "\r\n\r\n");
  // Inside inserted text too, so a platform text ending in CR LF comes out
  // as CR CR LF; a lone CR is left alone.
  EXPECT_EQ(formatted("e%s\nR", {s("text.\r\n")}), "etext.\r\r\n\r\nR");
  EXPECT_EQ(formatted("%s", {s("a\rb")}), "a\rb");
}

TEST(Format, LfStaysLfWithoutCrLf) {
  std::string out;
  sizemod::Sink sink{test_support::append_to_string, &out, g_buffer, sizeof g_buffer};
  sink.crlf = false;
  const Value text[] = {s("x\n")};
  sizemod::format(sink, "a\n%s\n", text, 1);
  sizemod::finish(sink);
  EXPECT_EQ(out, "a\nx\n\n");
}

TEST(Format, LongOutputIsFlushedWhole) {
  // Longer than the sink's buffer, with line ends falling on its boundary.
  std::string text;
  for (int i = 0; i < 300; ++i) text += (i % 85 == 84) ? '\n' : static_cast<char>('a' + i % 26);
  std::string expected;
  for (char c : text) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(formatted("%s", {s(text.c_str())}), expected);
  std::string lines(1000, '\n');
  EXPECT_EQ(formatted(lines, {}).size(), 2000u);
}

// Each piece handed on, and how many calls to fail from the first on.
struct Pieces {
  std::vector<std::string> got;
  int fail_from = -1;  // the call, counted from 0, that fails and all after it
};
bool collect(void* context, const char* data, std::size_t size) {
  auto* pieces = static_cast<Pieces*>(context);
  const bool ok = pieces->fail_from < 0 || static_cast<int>(pieces->got.size()) < pieces->fail_from;
  pieces->got.emplace_back(ok ? std::string(data, size) : "(failed)");
  return ok;
}

TEST(Format, AFailedFlushEndsTheText) {
  const std::string text(600, 'x');
  Pieces pieces;
  pieces.fail_from = 1;
  sizemod::Sink sink{collect, &pieces, g_buffer, sizeof g_buffer};
  const Value values[] = {s(text.c_str())};
  sizemod::format(sink, "%s\n", values, 1);
  sizemod::finish(sink);
  // The first piece went out, the second failed, and nothing came after.
  ASSERT_EQ(pieces.got.size(), 2u);
  EXPECT_EQ(pieces.got[0], std::string(256, 'x'));
  EXPECT_EQ(pieces.got[1], "(failed)");
}

TEST(Format, ATextThatFitsTheBufferIsHandedOnOnce) {
  char big[1024];
  Pieces pieces;
  sizemod::Sink sink{collect, &pieces, big, sizeof big};
  const std::string text(500, 'y');
  const Value values[] = {s(text.c_str())};
  sizemod::format(sink, "a\n%s\n", values, 1);
  sizemod::finish(sink);
  ASSERT_EQ(pieces.got.size(), 1u);
  EXPECT_EQ(pieces.got[0], "a\r\n" + text + "\r\n");
}

}  // namespace
