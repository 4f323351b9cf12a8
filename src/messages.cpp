#include "messages.h"

#include "format.h"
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
    // ValueText::kLookupFailure: error(%d)%s\nReturnCode(2):
    "error(%d)%s\nReturnCode(2):",
    // ValueText::kSizeLine: 対象ファイルサイズ %I64ubytes/レコードサイズ %I64ubytes\n
    "\x91\xCE\x8F\xDB\x83\x74\x83\x40\x83\x43\x83\x8B\x83\x54\x83\x43\x83\x59 "
    "%I64ubytes/\x83\x8C\x83\x52\x81\x5B\x83\x68\x83\x54\x83\x43\x83\x59 %I64ubytes\n",
    // ValueText::kResultLine: ReturnCode(%d)\n
    "ReturnCode(%d)\n",
};

// The same texts in UTF-8, for the streams that read it. The tests check
// that each is exactly its code page 932 text above, converted.
constexpr std::string_view kUtf8Texts[] = {
    "sizemod ver1.0\u3000=== ファイルサイズが指定の数値で割り切れるか ===\n"
    "Usage: sizemod [-dividesize] (infile)\n"
    " -dividesize = 0(default) \uFF5E 18446744073709551615 byte\n"
    "\n"
    " \u30FB割り切れる\u3000\u3000\u3000\u3000 \u3000\u3000-> RetCode = 0\n"
    " \u30FB割り切れない\u3000\u3000\u3000 \u3000\u3000-> RetCode = 1\n"
    "\n"
    " \u30FBエラー\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000 -> RetCode = 2\n"
    "\n",
    "error(2):書式が違います\n",
    "error(2):レコード長には数字をいれてください\n",
    "error(2):ファイル名は\uFF11つだけ指定してください\n",
    "error(2):ファイル名に[*][?]は使用できません\n",
    "error(2):カレントディレクトリが取得できません\n",
    "error(2):ファイル名の指定がありません\n",
    "error(%d)%s\nReturnCode(2):",
    "対象ファイルサイズ %I64ubytes/レコードサイズ %I64ubytes\n",
    "ReturnCode(%d)\n",
};
static_assert(sizeof kUtf8Texts / sizeof kUtf8Texts[0] == sizeof kTexts / sizeof kTexts[0],
              "each text in both encodings");

// The form the error stream takes; run() sets it before the first print.
platform::TextForm g_form = platform::TextForm::kCp932;

// The catalogue in the encoding of a form.
constexpr const std::string_view* texts_for(platform::TextForm form) {
  return form == platform::TextForm::kCp932 ? kTexts : kUtf8Texts;
}

// The catalogue's entries in order: the texts without values, then those
// with values.
constexpr std::size_t kFixedTexts = static_cast<std::size_t>(Text::kMissingFileName) + 1;
constexpr std::size_t entry(ValueText text) {
  return kFixedTexts + static_cast<std::size_t>(text);
}
static_assert(sizeof kTexts / sizeof kTexts[0] == entry(ValueText::kResultLine) + 1,
              "one catalogue entry for each Text and each ValueText");

// Whether fmt's conversions are, in order, exactly the kinds given ('d', 's',
// 'u', as conversion_at names them).
constexpr bool converts(std::string_view fmt, std::string_view kinds) {
  std::size_t next = 0;
  for (std::size_t i = 0; i < fmt.size();) {
    const Conversion c = conversion_at(std::string_view(fmt.data() + i, fmt.size() - i));
    if (c.kind == 0) {
      ++i;
      continue;
    }
    if (next == kinds.size() || kinds[next] != c.kind) return false;
    ++next;
    i += c.length;
  }
  return next == kinds.size();
}

constexpr bool no_text_without_values_converts() {
  for (std::size_t i = 0; i < kFixedTexts; ++i) {
    if (!converts(kTexts[i], "") || !converts(kUtf8Texts[i], "")) return false;
  }
  return true;
}
static_assert(no_text_without_values_converts(), "a Text with a conversion needs a print function");

// The conversion that reads each type of value.
template <class V>
constexpr char kKind = 0;
template <>
constexpr char kKind<int> = 'd';
template <>
constexpr char kKind<const char*> = 's';
template <>
constexpr char kKind<std::uint64_t> = 'u';

Value value_of(int v) {
  return Value{.i = v};
}
Value value_of(const char* v) {
  return Value{.s = v};
}
Value value_of(std::uint64_t v) {
  return Value{.u = v};
}

void write_to_error_stream(void*, const char* data, std::size_t size) {
  platform::write_error(data, size);
}

void print_entry(std::size_t index, const Value* values, std::size_t count) {
  Sink sink;
  sink.flush = write_to_error_stream;
  sink.context = nullptr;
  sink.used = 0;
  sink.crlf = g_form != platform::TextForm::kUtf8;
  format(sink, texts_for(g_form)[index], values, count);
  finish(sink);
}

// Prints a text with values; compiles only when the values are, in number
// and kind, what the text converts.
template <ValueText text, class... V>
void print_values(V... v) {
  constexpr char kinds[] = {kKind<V>...};
  static_assert(converts(kTexts[entry(text)], std::string_view(kinds, sizeof kinds)) &&
                    converts(kUtf8Texts[entry(text)], std::string_view(kinds, sizeof kinds)),
                "the values do not match the text's conversions");
  const Value values[] = {value_of(v)...};
  print_entry(entry(text), values, sizeof values / sizeof values[0]);
}

}  // namespace

std::string_view catalogue_text(Text text, platform::TextForm form) {
  return texts_for(form)[static_cast<std::size_t>(text)];
}

std::string_view catalogue_text(ValueText text, platform::TextForm form) {
  return texts_for(form)[entry(text)];
}

void use_form(platform::TextForm form) {
  g_form = form;
}

platform::TextForm form() {
  return g_form;
}

void print(Text text) {
  print_entry(static_cast<std::size_t>(text), nullptr, 0);
}

void print_lookup_failure(int code, const char* system_text) {
  print_values<ValueText::kLookupFailure>(code, system_text);
}

void print_size_line(std::uint64_t file_size, std::uint64_t record_size) {
  print_values<ValueText::kSizeLine>(file_size, record_size);
}

void print_result_line(int code) {
  print_values<ValueText::kResultLine>(code);
}

}  // namespace sizemod
