#include "messages.h"

#include "platform/platform.h"

namespace sizemod {
namespace {

// Code page 932 bytes, written as escapes so that no editor or compiler can
// re-encode them. Each text is shown above its bytes as it reads.
constexpr std::string_view kTexts[] = {
    // Text::kUsage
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
    // Text::kArgumentCount: error(2):書式が違います\n
    "error(2):\x8F\x91\x8E\xAE\x82\xAA\x88\xE1\x82\xA2\x82\xDC\x82\xB7\n",
    // Text::kRecordLength: error(2):レコード長には数字をいれてください\n
    "error(2):"
    "\x83\x8C\x83\x52\x81\x5B\x83\x68\x92\xB7\x82\xC9\x82\xCD\x90\x94\x8E\x9A\x82\xF0\x82\xA2\x82"
    "\xEA\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\n",
    // Text::kSecondFileName: error(2):ファイル名は１つだけ指定してください\n
    "error(2):"
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x82\xCD\x82\x50\x82\xC2\x82\xBE\x82\xAF\x8E\x77\x92"
    "\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\n",
    // Text::kWildcard: error(2):ファイル名に[*][?]は使用できません\n
    "error(2):\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x82\xC9[*][?]"
    "\x82\xCD\x8E\x67\x97\x70\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\n",
    // Text::kCurrentDirectory: error(2):カレントディレクトリが取得できません\n
    "error(2):"
    "\x83\x4A\x83\x8C\x83\x93\x83\x67\x83\x66\x83\x42\x83\x8C\x83\x4E\x83\x67\x83\x8A\x82\xAA\x8E"
    "\xE6\x93\xBE\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\n",
    // Text::kMissingFileName: error(2):ファイル名の指定がありません\n
    "error(2):"
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x82\xCC\x8E\x77\x92\xE8\x82\xAA\x82\xA0\x82\xE8\x82"
    "\xDC\x82\xB9\x82\xF1\n",
    // Text::kLookupFailure: error(%d)%s\nReturnCode(2):
    "error(%d)%s\nReturnCode(2):",
    // Text::kSizeLine: 対象ファイルサイズ %I64ubytes/レコードサイズ %I64ubytes\n
    "\x91\xCE\x8F\xDB\x83\x74\x83\x40\x83\x43\x83\x8B\x83\x54\x83\x43\x83\x59 "
    "%I64ubytes/\x83\x8C\x83\x52\x81\x5B\x83\x68\x83\x54\x83\x43\x83\x59 %I64ubytes\n",
    // Text::kResultLine: ReturnCode(%d)\n
    "ReturnCode(%d)\n",
};

static_assert(sizeof kTexts / sizeof kTexts[0] == static_cast<std::size_t>(Text::kResultLine) + 1,
              "one catalogue entry for each Text");

void write_to_error_stream(void*, const char* data, std::size_t size) {
  platform::write_error(data, size);
}

// Appends bytes that need no translation and hold no LF.
void put_plain(Sink& sink, const char* data, std::size_t size) {
  while (size > 0) {
    if (sink.used == sizeof sink.buffer) {
      sink.flush(sink.context, sink.buffer, sink.used);
      sink.used = 0;
    }
    std::size_t room = sizeof sink.buffer - sink.used;
    std::size_t n = size < room ? size : room;
    for (std::size_t i = 0; i < n; ++i) sink.buffer[sink.used + i] = data[i];
    sink.used += n;
    data += n;
    size -= n;
  }
}

void put_unsigned(Sink& sink, std::uint64_t value, bool negative) {
  char digits[21];
  std::size_t at = sizeof digits;
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (negative) digits[--at] = '-';
  put_plain(sink, digits + at, sizeof digits - at);
}

std::size_t c_length(const char* s) {
  std::size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

// string_view::starts_with goes through substr(), whose out-of-range throw
// the 32-bit compiler does not always fold away; the throw would bring the
// C++ exception runtime into a program that has no use for it.
bool begins_with(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (s[i] != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view catalogue_text(Text text) {
  return kTexts[static_cast<std::size_t>(text)];
}

void put(Sink& sink, std::string_view bytes) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    put_plain(sink, bytes.data() + start, i - start);
    put_plain(sink, "\r\n", 2);
    start = i + 1;
  }
  put_plain(sink, bytes.data() + start, bytes.size() - start);
}

void finish(Sink& sink) {
  if (sink.used > 0) sink.flush(sink.context, sink.buffer, sink.used);
  sink.used = 0;
}

void format(Sink& sink, std::string_view fmt, const Arg* args, std::size_t count) {
  constexpr std::string_view kInt = "%d", kString = "%s", kU64 = "%I64u";
  std::size_t next = 0;
  std::size_t literal = 0;  // start of the text not yet put
  std::size_t i = 0;
  while (i < fmt.size()) {
    // Views are built by hand: substr() could throw (see begins_with).
    std::string_view rest(fmt.data() + i, fmt.size() - i);
    Arg::Kind kind;
    std::size_t length;
    if (begins_with(rest, kInt)) {
      kind = Arg::kInt;
      length = kInt.size();
    } else if (begins_with(rest, kString)) {
      kind = Arg::kString;
      length = kString.size();
    } else if (begins_with(rest, kU64)) {
      kind = Arg::kU64;
      length = kU64.size();
    } else {
      ++i;
      continue;
    }
    put(sink, std::string_view(fmt.data() + literal, i - literal));
    if (next < count && args[next].kind == kind) {
      const Arg& arg = args[next];
      if (kind == Arg::kInt) {
        // Widen before negating so that INT_MIN comes out right.
        std::int64_t v = arg.i;
        put_unsigned(sink, static_cast<std::uint64_t>(v < 0 ? -v : v), v < 0);
      } else if (kind == Arg::kString) {
        if (arg.s != nullptr) put(sink, std::string_view(arg.s, c_length(arg.s)));
      } else {
        put_unsigned(sink, arg.u, false);
      }
    }
    ++next;
    i += length;
    literal = i;
  }
  put(sink, std::string_view(fmt.data() + literal, fmt.size() - literal));
}

void print(Text text, const Arg* args, std::size_t count) {
  Sink sink;
  sink.flush = write_to_error_stream;
  sink.context = nullptr;
  sink.used = 0;
  format(sink, catalogue_text(text), args, count);
  finish(sink);
}

}  // namespace sizemod
