#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/platform.h"

namespace {

using platform::TextEncoding;

// The encoding of the error stream comes from the locale's name where it
// says a known code set: the first of LC_ALL, LC_CTYPE and LANG that is set
// and not empty, and its code set after the ".", up to any "@". Any other
// name is asked of the system, which here has no locale by any of them
// (LOCPATH is a folder that does not exist): UTF-8.
TEST(ErrorStreamEncoding, FromTheLocaleName) {
  setenv("LOCPATH", "/nonexistent/sizemod-locales", 1);
  struct Case {
    const char *lc_all, *lc_ctype, *lang;
    TextEncoding encoding;
  } cases[] = {
      {nullptr, nullptr, nullptr, TextEncoding::kUtf8},
      {"", "", "", TextEncoding::kUtf8},
      {"C", nullptr, nullptr, TextEncoding::kUtf8},
      {"POSIX", nullptr, nullptr, TextEncoding::kUtf8},
      // Those two names whole, not names that sort before them (A.SJIS
      // before both, C.SJIS before POSIX).
      {"A.SJIS", nullptr, nullptr, TextEncoding::kCp932},
      {"C.SJIS", nullptr, nullptr, TextEncoding::kCp932},
      {"ja_JP", nullptr, nullptr, TextEncoding::kUtf8},
      {"ja_JP.UTF-8", nullptr, nullptr, TextEncoding::kUtf8},
      {"ja_JP.eucJP", nullptr, nullptr, TextEncoding::kEucJp},
      {"ja_JP.EUC-JP", nullptr, nullptr, TextEncoding::kEucJp},
      {"ja_JP.euc_jp@x", nullptr, nullptr, TextEncoding::kEucJp},
      {"ja_JP.ujis", nullptr, nullptr, TextEncoding::kEucJp},
      {"ja_JP.eucJPX", nullptr, nullptr, TextEncoding::kUtf8},
      {"en_US.ISO-8859-1", nullptr, nullptr, TextEncoding::kUtf8},
      {"C.ASCII", nullptr, nullptr, TextEncoding::kUtf8},
      {"ja_JP.SJIS", nullptr, nullptr, TextEncoding::kCp932},
      {"ja_JP.sjis", nullptr, nullptr, TextEncoding::kCp932},
      {"ja_JP.Shift_JIS", nullptr, nullptr, TextEncoding::kCp932},
      {"ja_JP.shift-jis", nullptr, nullptr, TextEncoding::kCp932},
      {"ja_JP.CP932", nullptr, nullptr, TextEncoding::kCp932},
      {"ja_JP.WINDOWS-31J", nullptr, nullptr, TextEncoding::kCp932},
      {"ja_JP.SJIS@modifier", nullptr, nullptr, TextEncoding::kCp932},
      {"SJIS", nullptr, nullptr, TextEncoding::kUtf8},  // a name with no code set
      // A "." after the "@" is the modifier's: no code set.
      {"ja_JP@x.SJIS", nullptr, nullptr, TextEncoding::kUtf8},
      {"ja_JP@x.eucJP", nullptr, nullptr, TextEncoding::kUtf8},
      {"ja_JP.SJIS@x.eucJP", nullptr, nullptr, TextEncoding::kCp932},
      {"ja_JP.SJISX", nullptr, nullptr, TextEncoding::kUtf8},
      {"ja_JP.cp9320", nullptr, nullptr, TextEncoding::kUtf8},
      {"ja_JP.shift_jis_and_more_than_fits", nullptr, nullptr, TextEncoding::kUtf8},
      // Every byte counts: one of 0x80 or above, a "+" (below "-").
      {"ja_JP.SJIS\xff", nullptr, nullptr, TextEncoding::kUtf8},
      {"ja_JP.S+JIS", nullptr, nullptr, TextEncoding::kUtf8},
      {"ja_JP.euc+jp", nullptr, nullptr, TextEncoding::kUtf8},
      // Code sets of 16 and 17 letters, one and two past what is compared
      // (the sanitizer build sees any write past the buffer).
      {"C.abcdefghijklmnop", nullptr, nullptr, TextEncoding::kUtf8},
      {"C.abcdefghijklmnopq", nullptr, nullptr, TextEncoding::kUtf8},
      {"ja_JP.s_h_i_f_t-_-j_i_s-_-_-_-_-_", nullptr, nullptr, TextEncoding::kCp932},
      // Aliases the system would expand, and no such locale here.
      {"japanese", nullptr, nullptr, TextEncoding::kUtf8},
      {"japanese.euc", nullptr, nullptr, TextEncoding::kUtf8},
      // A name whose first byte is not ASCII is still a name.
      {"\xe9.SJIS", "", "", TextEncoding::kCp932},
      // The order of the variables.
      {"", "ja_JP.SJIS", "C.UTF-8", TextEncoding::kCp932},
      {"", "", "ja_JP.SJIS", TextEncoding::kCp932},
      {"C.UTF-8", "ja_JP.SJIS", "ja_JP.SJIS", TextEncoding::kUtf8},
      {nullptr, "C", "ja_JP.SJIS", TextEncoding::kUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "(unset)") + " " +
                 (c.lc_ctype ? c.lc_ctype : "(unset)") + " " + (c.lang ? c.lang : "(unset)"));
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    const char* values[] = {c.lc_all, c.lc_ctype, c.lang};
    for (int i = 0; i < 3; ++i) {
      if (values[i] == nullptr) {
        unsetenv(names[i]);
      } else {
        setenv(names[i], values[i], 1);
      }
    }
    EXPECT_EQ(platform::error_stream_encoding(), c.encoding);
  }
  unsetenv("LOCPATH");
}

}  // namespace
