#include "messages.h"

#include "catalogue.h"
#include "format.h"
#include "platform/platform.h"

namespace sizemod {
namespace {

// The encoding of the error stream; main sets it before the first print.
platform::TextEncoding g_encoding = platform::TextEncoding::kCp932;

constexpr bool has_crlf(platform::TextEncoding encoding) {
  return encoding == platform::TextEncoding::kCp932 ||
         encoding == platform::TextEncoding::kUtf8Crlf;
}

// Room for the longest text, filled in: its bytes, the longest system text
// a lookup failure carries (the C library's run to about 60 characters, the
// Windows system's to a few hundred), twenty digits for each value, and an
// LF's CR for each byte at worst. A text of that size goes to the stream in
// one write.
constexpr std::size_t longest_text() {
  std::size_t longest = 0;
  for (const CatalogueRow& row : kCatalogue) {
    for (std::string_view text : {row.cp932, row.utf8, row.euc_jp}) {
      if (text.size() > longest) longest = text.size();
    }
  }
  return longest;
}
constexpr std::size_t kSystemTextRoom = 1024;
constexpr std::size_t kValueDigits = 20;
constexpr std::size_t kTextBufferSize = 2 * (longest_text() + kSystemTextRoom + 2 * kValueDigits);

constexpr const CatalogueRow& row_of(Message message) {
  return kCatalogue[static_cast<std::size_t>(message)];
}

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

// Whether a row converts exactly the kinds given, in every encoding.
constexpr bool row_converts(const CatalogueRow& row, std::string_view kinds) {
  return converts(row.cp932, kinds) && converts(row.utf8, kinds) && converts(row.euc_jp, kinds);
}

constexpr bool only_texts_with_values_convert() {
  for (const CatalogueRow& row : kCatalogue) {
    if (!takes_values(row.id) && !row_converts(row, "")) return false;
  }
  return true;
}
static_assert(only_texts_with_values_convert(), "a text with a conversion needs a print function");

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

bool write_to_error_stream(void*, const char* data, std::size_t size) {
  return platform::write_error(data, size);
}

// Each text is formatted whole, then written: a failed write drops what is
// left of it, and the next text is one more attempt on the stream.
void print_row(const CatalogueRow& row, const Value* values, std::size_t count) {
  char buffer[kTextBufferSize];
  Sink sink{write_to_error_stream, nullptr, buffer, sizeof buffer};
  sink.crlf = has_crlf(g_encoding);
  format(sink, text_in(row, g_encoding), values, count);
  finish(sink);
}

// Prints a text with values; compiles only when the values are, in number
// and kind, what the text converts.
template <Message message, class... V>
void print_values(V... v) {
  constexpr char kinds[] = {kKind<V>...};
  static_assert(
      takes_values(message) && row_converts(row_of(message), std::string_view(kinds, sizeof kinds)),
      "the values do not match the text's conversions");
  const Value values[] = {value_of(v)...};
  print_row(row_of(message), values, sizeof values / sizeof values[0]);
}

}  // namespace

void use_encoding(platform::TextEncoding encoding) {
  g_encoding = encoding;
}

void print(Message message) {
  print_row(row_of(message), nullptr, 0);
}

void print_lookup_failure(int code) {
  const platform::ErrorText text(code, g_encoding);
  print_values<Message::kLookupFailure>(code, text.text());
}

void print_size_line(std::uint64_t file_size, std::uint64_t dividesize) {
  print_values<Message::kSizeLine>(file_size, dividesize);
}

void print_result_line(int verdict) {
  print_values<Message::kResultLine>(verdict);
}

}  // namespace sizemod
