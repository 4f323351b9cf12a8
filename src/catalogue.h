// The message catalogue: every text the tool prints, one row per Message,
// in each encoding the error stream takes.
#pragma once

#include <cstddef>
#include <string_view>

#include "messages.h"
#include "platform/platform.h"

namespace sizemod {

// One row per text: its code page 932 bytes, written as escapes so that no
// editor or compiler can re-encode them; the same text in UTF-8; and in
// EUC-JP, also as escapes. The tests check that the UTF-8 and EUC-JP texts
// are the code page 932 texts, converted. In EUC-JP the wave dash of the
// banner is JIS X 0208's (0xA1 0xC1), the character code page 932's 0x81
// 0x60 is in JIS, which every EUC-JP terminal shows. Each row shows above
// its bytes how the text reads.
struct CatalogueRow {
  Message id;
  std::string_view cp932;
  std::string_view utf8;
  std::string_view euc_jp;
};

inline constexpr CatalogueRow kCatalogue[] = {
    {Message::kUsage,
     // sizemod ver1.0　=== ファイルサイズが指定の数値で割り切れるか ===
     "sizemod ver1.0\x81\x40=== "
     "\x83\x74\x83\x40\x83\x43\x83\x8B\x83\x54\x83\x43\x83\x59\x82\xAA\x8E\x77\x92\xE8\x82\xCC\x90"
     "\x94\x92\x6C\x82\xC5\x8A\x84\x82\xE8\x90\xD8\x82\xEA\x82\xE9\x82\xA9 ===\n"
     // Usage: sizemod [-dividesize] (infile)
     "Usage: sizemod [-dividesize] (infile)\n"
     //  -dividesize = 0(default) ～ 18446744073709551615 byte
     " -dividesize = 0(default) \x81\x60 18446744073709551615 byte\n"
     // (empty line)
     "\n"
     //  ・割り切れる　　　　 　　-> RetCode = 0
     " \x81\x45\x8A\x84\x82\xE8\x90\xD8\x82\xEA\x82\xE9\x81\x40\x81\x40\x81\x40\x81\x40 "
     "\x81\x40\x81\x40-> RetCode = 0\n"
     //  ・割り切れない　　　 　　-> RetCode = 1
     " \x81\x45\x8A\x84\x82\xE8\x90\xD8\x82\xEA\x82\xC8\x82\xA2\x81\x40\x81\x40\x81\x40 "
     "\x81\x40\x81\x40-> RetCode = 1\n"
     // (empty line)
     "\n"
     //  ・エラー　　　　　　　　 -> RetCode = 2
     " \x81\x45\x83\x47\x83\x89\x81\x5B\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81"
     "\x40 -> RetCode = 2\n"
     // (empty line)
     "\n",
     "sizemod ver1.0\u3000=== ファイルサイズが指定の数値で割り切れるか ===\n"
     "Usage: sizemod [-dividesize] (infile)\n"
     " -dividesize = 0(default) \uFF5E 18446744073709551615 byte\n"
     "\n"
     " \u30FB割り切れる\u3000\u3000\u3000\u3000 \u3000\u3000-> RetCode = 0\n"
     " \u30FB割り切れない\u3000\u3000\u3000 \u3000\u3000-> RetCode = 1\n"
     "\n"
     " \u30FBエラー\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000 -> RetCode = 2\n"
     "\n",
     "sizemod ver1.0\xA1\xA1=== \xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB\xA5\xB5\xA5\xA4\xA5\xBA\xA4\xAC"
     "\xBB\xD8\xC4\xEA\xA4\xCE\xBF\xF4\xC3\xCD\xA4\xC7\xB3\xE4\xA4\xEA\xC0\xDA\xA4\xEC\xA4\xEB\xA4"
     "\xAB ===\n"
     "Usage: sizemod [-dividesize] (infile)\n"
     " -dividesize = 0(default) \xA1\xC1 18446744073709551615 byte\n"
     "\n"
     " \xA1\xA6\xB3\xE4\xA4\xEA\xC0\xDA\xA4\xEC\xA4\xEB\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1 \xA1\xA1"
     "\xA1\xA1-> RetCode = 0\n"
     " \xA1\xA6\xB3\xE4\xA4\xEA\xC0\xDA\xA4\xEC\xA4\xCA\xA4\xA4\xA1\xA1\xA1\xA1\xA1\xA1 \xA1\xA1"
     "\xA1\xA1-> RetCode = 1\n"
     "\n"
     " \xA1\xA6\xA5\xA8\xA5\xE9\xA1\xBC\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1"
     "\xA1\xA1 -> RetCode = 2\n"
     "\n"},
    {fault_text(Fault::kArgumentCount),
     // error(2):書式が違います\n
     "error(2):\x8F\x91\x8E\xAE\x82\xAA\x88\xE1\x82\xA2\x82\xDC\x82\xB7\n",
     "error(2):書式が違います\n",
     "error(2):\xBD\xF1\xBC\xB0\xA4\xAC\xB0\xE3\xA4\xA4\xA4\xDE\xA4\xB9\n"},
    {fault_text(Fault::kBadDividesize),
     // error(2):レコード長には数字をいれてください\n
     "error(2):"
     "\x83\x8C\x83\x52\x81\x5B\x83\x68\x92\xB7\x82\xC9\x82\xCD\x90\x94\x8E\x9A\x82\xF0\x82\xA2\x82"
     "\xEA\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\n",
     "error(2):レコード長には数字をいれてください\n",
     "error(2):\xA5\xEC\xA5\xB3\xA1\xBC\xA5\xC9\xC4\xB9\xA4\xCB\xA4\xCF\xBF\xF4\xBB\xFA\xA4\xF2\xA4"
     "\xA4\xA4\xEC\xA4\xC6\xA4\xAF\xA4\xC0\xA4\xB5\xA4\xA4\n"},
    {fault_text(Fault::kSecondFileName),
     // error(2):ファイル名は１つだけ指定してください\n
     "error(2):"
     "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x82\xCD\x82\x50\x82\xC2\x82\xBE\x82\xAF\x8E\x77\x92"
     "\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\n",
     "error(2):ファイル名は\uFF11つだけ指定してください\n",
     "error(2):\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB\xCC\xBE\xA4\xCF\xA3\xB1\xA4\xC4\xA4\xC0\xA4\xB1\xBB"
     "\xD8\xC4\xEA\xA4\xB7\xA4\xC6\xA4\xAF\xA4\xC0\xA4\xB5\xA4\xA4\n"},
    {fault_text(Fault::kWildcard),
     // error(2):ファイル名に[*][?]は使用できません\n
     "error(2):\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x82\xC9[*][?]"
     "\x82\xCD\x8E\x67\x97\x70\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\n",
     "error(2):ファイル名に[*][?]は使用できません\n",
     "error(2):\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB\xCC\xBE\xA4\xCB[*][?]\xA4\xCF\xBB\xC8\xCD\xD1\xA4"
     "\xC7\xA4\xAD\xA4\xDE\xA4\xBB\xA4\xF3\n"},
    {fault_text(Fault::kCurrentDirectory),
     // error(2):カレントディレクトリが取得できません\n
     "error(2):"
     "\x83\x4A\x83\x8C\x83\x93\x83\x67\x83\x66\x83\x42\x83\x8C\x83\x4E\x83\x67\x83\x8A\x82\xAA\x8E"
     "\xE6\x93\xBE\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\n",
     "error(2):カレントディレクトリが取得できません\n",
     "error(2):\xA5\xAB\xA5\xEC\xA5\xF3\xA5\xC8\xA5\xC7\xA5\xA3\xA5\xEC\xA5\xAF\xA5\xC8\xA5\xEA\xA4"
     "\xAC\xBC\xE8\xC6\xC0\xA4\xC7\xA4\xAD\xA4\xDE\xA4\xBB\xA4\xF3\n"},
    {fault_text(Fault::kMissingFileName),
     // error(2):ファイル名の指定がありません\n
     "error(2):"
     "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x82\xA0\x82\xE8\x82"
     "\xDC\x82\xB9\x82\xF1\n",
     "error(2):ファイル名の指定がありません\n",
     "error(2):\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB\xCC\xBE\xA4\xCE\xBB\xD8\xC4\xEA\xA4\xAC\xA4\xA2\xA4"
     "\xEA\xA4\xDE\xA4\xBB\xA4\xF3\n"},
    {Message::kLookupFailure,
     // error(%d)%s\nReturnCode(2):
     "error(%d)%s\nReturnCode(2):", "error(%d)%s\nReturnCode(2):", "error(%d)%s\nReturnCode(2):"},
    {Message::kSizeLine,
     // 対象ファイルサイズ %I64ubytes/レコードサイズ %I64ubytes\n
     "\x91\xCE\x8F\xDB\x83\x74\x83\x40\x83\x43\x83\x8B\x83\x54\x83\x43\x83\x59 "
     "%I64ubytes/\x83\x8C\x83\x52\x81\x5B\x83\x68\x83\x54\x83\x43\x83\x59 %I64ubytes\n",
     "対象ファイルサイズ %I64ubytes/レコードサイズ %I64ubytes\n",
     "\xC2\xD0\xBE\xDD\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB\xA5\xB5\xA5\xA4\xA5\xBA %I64ubytes/\xA5\xEC"
     "\xA5\xB3\xA1\xBC\xA5\xC9\xA5\xB5\xA5\xA4\xA5\xBA %I64ubytes\n"},
    {Message::kResultLine,
     // ReturnCode(%d)\n
     "ReturnCode(%d)\n", "ReturnCode(%d)\n", "ReturnCode(%d)\n"},
};

inline constexpr bool rows_in_message_order() {
  std::size_t i = 0;
  for (const CatalogueRow& row : kCatalogue) {
    if (static_cast<std::size_t>(row.id) != i++) return false;
  }
  return i == kMessageCount;
}
static_assert(rows_in_message_order(), "one row for each Message, in Message's order");

// A row's text in an encoding, conversions unfilled, line ends as LF.
inline constexpr std::string_view text_in(const CatalogueRow& row,
                                          platform::TextEncoding encoding) {
  switch (encoding) {
    case platform::TextEncoding::kCp932:
      return row.cp932;
    case platform::TextEncoding::kEucJp:
      return row.euc_jp;
    case platform::TextEncoding::kUtf8:
    case platform::TextEncoding::kUtf8Crlf:
      break;
  }
  return row.utf8;
}

}  // namespace sizemod
