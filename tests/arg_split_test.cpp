#include "arg_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Vector = std::vector<std::string>;

struct Split {
  int count;
  Vector args;
};

Split split(std::string_view line, int max_args = 8) {
  std::string out(line.size() + static_cast<std::size_t>(max_args), '#');
  std::vector<const char*> args(static_cast<std::size_t>(max_args), nullptr);
  int count = sizemod::split_arguments(line, out.data(), out.size(), args.data(), max_args);
  Split result{count, {}};
  for (int i = 0; i < count && i < max_args; ++i)
    result.args.emplace_back(args[static_cast<std::size_t>(i)]);
  return result;
}

TEST(ArgSplit, Rules) {
  struct Case {
    std::string_view line;
    Vector expected;
  } cases[] = {
      // 1: the program name is skipped, quoted or not, after leading blanks.
      {"", {}},
      {"sizemod", {}},
      {"  \tsizemod -512 a.dat", {"-512", "a.dat"}},
      {"\"C:\\Program Files\\sizemod.exe\" a.dat", {"a.dat"}},
      {"\"C:\\my dir\\x\"y a.dat", {"y", "a.dat"}},
      {"\"unclosed program name", {}},
      // 2: runs of spaces and tabs separate.
      {"p  a \t b\t\tc  ", {"a", "b", "c"}},
      // 3: quoted stretches keep blanks and join with text around them.
      {"p \"a b\"", {"a b"}},
      {"p x\"a b\"y z", {"xa by", "z"}},
      {"p \"a\"\"b\"", {"ab"}},
      {"p \"unclosed  stretch", {"unclosed  stretch"}},
      // 4: backslash + quote is a literal quote; other backslashes stay.
      {"p \\\"a\\\"", {"\"a\""}},
      {"p \"a \\\" b\"", {"a \" b"}},
      {"p a\\\\b \\\\\\\\server\\share", {"a\\\\b", "\\\\\\\\server\\share"}},
      {"p a\\\\\"b c\"", {"a\\\"b", "c"}},
      {"p C:\\dir\\ x", {"C:\\dir\\", "x"}},
      // A backslash last stays, whatever byte follows the line in memory
      // (the Windows program's line buffer is longer than its line).
      {std::string_view("p a\\\"", 4), {"a\\"}},
      {std::string_view("p \"a\\\"", 5), {"a\\"}},
      // 6: a pair of quotes standing alone is an empty argument.
      {"p \"\"", {""}},
      {"p \"\" \"\" a", {"", "", "a"}},
      {"p a \"", {"a", ""}},
  };
  for (const auto& c : cases) {
    Split s = split(c.line);
    EXPECT_EQ(s.count, static_cast<int>(c.expected.size())) << c.line;
    EXPECT_EQ(s.args, c.expected) << c.line;
  }
}

// 5: the line is UTF-8, and no byte of a multi-byte character is a quote,
// backslash or blank; every such byte is kept as it stands, whatever
// follows it. "表", whose second byte in code page 932 is a backslash
// (0x95 0x5C), is three bytes of UTF-8 here, none of them a backslash.
TEST(ArgSplit, MultiByteCharacters) {
  struct Case {
    std::string_view line;
    Vector expected;
  } cases[] = {
      // A character right before a closing quote, and joined with text.
      {"p \"\u8868\" b", {"\u8868", "b"}},
      {"p a\u8868\"b c\" d", {"a\u8868b c", "d"}},
      // In the program name too, quoted or not ("C:\ツール\表").
      {"\u8868\u30C4p a", {"a"}},
      {"\"C:\\\u30C4\u30FC\u30EB\\\u8868\" -512 a.dat", {"-512", "a.dat"}},
      // Characters that some ANSI code pages lack (an emoji: all of them),
      // and the full-width quote (U+FF02), which is no quote.
      {"p \"caf\u00E9 \U0001F600.dat\"", {"caf\u00E9 \U0001F600.dat"}},
      {"p \"r\uFF02 -1\"", {"r\uFF02 -1"}},
      // Bytes that are not UTF-8 are kept as they are: 0x5C after 0x95 is a
      // backslash, and with a quote after it a literal quote.
      {"p \"\x95\x5C\" b", {"\x95\" b"}},
      {"p a\xE8\xA1", {"a\xE8\xA1"}},
  };
  for (const auto& c : cases) {
    Split s = split(c.line);
    EXPECT_EQ(s.args, c.expected) << c.line;
  }
}

TEST(ArgSplit, CountsBeyondWhatIsStored) {
  Split s = split("p a b c d e f", 3);
  EXPECT_EQ(s.count, 6);
  EXPECT_EQ(s.args, (Vector{"a", "b", "c"}));
}

TEST(ArgSplit, TooSmallABufferIsNeverOverrun) {
  char out[13] = {};
  out[12] = '#';
  const char* args[4] = {};
  int count = sizemod::split_arguments("p ab cdefgh ij", out, 12, args, 4);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(args[0], nullptr);
  EXPECT_EQ(out[12], '#');
}

// Buffers of exactly the size the arguments take and less. An argument is
// stored only when the rest of the line and a terminator fit behind the
// ones before it; from the first one not stored, none is. Here the first
// argument decides: 13 bytes hold both, 12 or 11 none, and no byte is
// written past the buffer.
TEST(ArgSplit, BuffersOfExactlyTheSizeNeededAndLess) {
  constexpr std::string_view kLine = "p abcdefghij k";
  const struct {
    std::size_t out_size;
    Vector stored;
  } cases[] = {{13, {"abcdefghij", "k"}}, {12, {}}, {11, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out_size);
    std::string out(c.out_size + 8, '#');
    const char* args[4] = {};
    EXPECT_EQ(sizemod::split_arguments(kLine, out.data(), c.out_size, args, 4), 2);
    Vector stored;
    for (const char* arg : args) {
      if (arg != nullptr) stored.emplace_back(arg);
    }
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(out.substr(c.out_size), "########") << "written past the buffer";
  }
}

}  // namespace
