// The formatter under the message catalogue, and the line-end translation.
//
// Only messages.cpp, which checks every catalogue text against the values
// its print function passes, and the formatter's own tests use this header;
// the rest of the tool prints through messages.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sizemod {

// Where formatted bytes collect before they are handed on, in a buffer of
// the caller's. put() translates every LF into CR LF when crlf is set; when
// the buffer is full, and at finish(), the bytes go to flush. A flush that
// fails (returns false) ends the text: nothing more of it is handed on. A
// Sink lives on the caller's stack for one print, and a buffer that holds
// the whole text hands it on in one flush.
struct Sink {
  bool (*flush)(void* context, const char* data, std::size_t size);
  void* context;
  char* buffer;
  std::size_t capacity;
  std::size_t used = 0;
  bool crlf = true;
  bool failed = false;
};
void put(Sink& sink, std::string_view bytes);
void finish(Sink& sink);

// One value for a conversion. Which member is read is decided by the
// conversion it meets: "%d" reads i, "%s" s, "%I64u" u.
union Value {
  int i;
  const char* s;
  std::uint64_t u;
};

// The conversion at the start of rest: its kind ('d' for "%d", 's' for "%s",
// 'u' for "%I64u") and its length, or kind 0 when rest starts with none.
struct Conversion {
  char kind;
  std::size_t length;
};
constexpr Conversion conversion_at(std::string_view rest) {
  if (rest.size() < 2 || rest[0] != '%') return Conversion{0, 0};
  if (rest[1] == 'd' || rest[1] == 's') return Conversion{rest[1], 2};
  if (rest.size() >= 5 && rest[1] == 'I' && rest[2] == '6' && rest[3] == '4' && rest[4] == 'u') {
    return Conversion{'u', 5};
  }
  return Conversion{0, 0};
}

// Expands format into sink. "%d" writes a signed decimal, "%s" the bytes of a
// NUL-terminated string as they are (never read as a format), "%I64u" an
// unsigned 64-bit decimal; no padding, grouping or plus sign. The values are
// taken in order, each of the kind its conversion reads; a conversion with no
// value left writes nothing. Any other "%" is written as it stands.
void format(Sink& sink, std::string_view fmt, const Value* values, std::size_t count);

}  // namespace sizemod
