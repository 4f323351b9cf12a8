#include "arg_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using test_support::cp932_lead;
using test_support::no_lead;
using Vector = std::vector<std::string>;

struct Split {
  int count;
  Vector args;
};

Split split(std::string_view line, sizemod::LeadByteTest lead, int max_args = 8) {
  std::string out(line.size() + static_cast<std::size_t>(max_args), '#');
  std::vector<const char*> args(static_cast<std::size_t>(max_args), nullptr);
  int count = sizemod::split_arguments(line, lead, out.data(), out.size(), args.data(), max_args);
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
      // 6: a pair of quotes standing alone is an empty argument.
      {"p \"\"", {""}},
      {"p \"\" \"\" a", {"", "", "a"}},
      {"p a \"", {"a", ""}},
  };
  for (const auto& c : cases) {
    Split s = split(c.line, no_lead);
    EXPECT_EQ(s.count, static_cast<int>(c.expected.size())) << c.line;
    EXPECT_EQ(s.args, c.expected) << c.line;
  }
}

// 5: the second byte of a double-byte character is never a quote, backslash
// or blank. In code page 932 0x95 0x5C is one kanji whose second byte is the
// backslash byte; 0x81 0x22 and 0x81 0x20 are pairs too once 0x81 leads.
TEST(ArgSplit, DoubleByteCharacters) {
  struct Case {
    std::string_view line;
    sizemod::LeadByteTest lead;
    Vector expected;
  } cases[] = {
      // The trail byte 0x5C followed by a quote: no literal quote is made.
      {"p \"\x95\x5C\" b", cp932_lead, {"\x95\x5C", "b"}},
      {"p \"\x95\x5C\" b", no_lead, {"\x95\" b"}},
      // A trail byte of 0x22 does not open a stretch, 0x20 does not separate.
      {"p a\x81\x22 b", cp932_lead, {"a\x81\x22", "b"}},
      {"p a\x81\x22 b", no_lead, {"a\x81 b"}},
      {"p \x81\x20x y", cp932_lead, {"\x81\x20x", "y"}},
      // In the program name too, quoted or not; a quoted name may end in a
      // character whose second byte is 0x5C right before its closing quote
      // ("C:\ツール\表").
      {"\x95\x5C\x81\x20p a", cp932_lead, {"a"}},
      {"\"C:\\\x83\x63\x83\x5B\x83\x8B\\\x95\x5C\" -512 a.dat", cp932_lead, {"-512", "a.dat"}},
      // A lead byte at the very end stands alone.
      {"p a\x82", cp932_lead, {"a\x82"}},
  };
  for (const auto& c : cases) {
    Split s = split(c.line, c.lead);
    EXPECT_EQ(s.args, c.expected) << c.line;
  }
}

TEST(ArgSplit, CountsBeyondWhatIsStored) {
  Split s = split("p a b c d e f", no_lead, 3);
  EXPECT_EQ(s.count, 6);
  EXPECT_EQ(s.args, (Vector{"a", "b", "c"}));
}

TEST(ArgSplit, TooSmallABufferIsNeverOverrun) {
  char out[13] = {};
  out[12] = '#';
  const char* args[4] = {};
  int count = sizemod::split_arguments("p ab cdefgh ij", no_lead, out, 12, args, 4);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(args[0], nullptr);
  EXPECT_EQ(out[12], '#');
}

}  // namespace
