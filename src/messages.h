// The message catalogue and the error stream.
//
// Every byte the tool writes is one of the catalogue's texts, in code page 932,
// with its conversions filled in, and goes to the standard error stream. Line
// ends are translated here (LF becomes CR LF, inside inserted text too), so the
// POSIX and the Windows program write the very same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sizemod {

enum class Text : unsigned char {
  kUsage,             // the nine-line banner
  kArgumentCount,     // error(2): wrong number of arguments
  kRecordLength,      // error(2): the record size must be digits
  kSecondFileName,    // error(2): only one file name
  kWildcard,          // error(2): no * or ? in the file name
  kCurrentDirectory,  // error(2): the current directory cannot be read
  kMissingFileName,   // error(2): no file name given
  kLookupFailure,     // error(%d)%s  then  ReturnCode(2):   (no line end)
  kSizeLine,          // file size %I64u bytes / record size %I64u bytes
  kResultLine,        // ReturnCode(%d)
};

// The catalogue bytes of a text, conversions unfilled, line ends as LF.
std::string_view catalogue_text(Text text);

// One value for a conversion: "%d" takes kInt, "%s" kString, "%I64u" kU64.
struct Arg {
  enum Kind : unsigned char { kInt, kString, kU64 } kind;
  union {
    int i;
    const char* s;
    std::uint64_t u;
  };
};
inline Arg int_arg(int v) {
  Arg a;
  a.kind = Arg::kInt;
  a.i = v;
  return a;
}
inline Arg string_arg(const char* v) {
  Arg a;
  a.kind = Arg::kString;
  a.s = v;
  return a;
}
inline Arg u64_arg(std::uint64_t v) {
  Arg a;
  a.kind = Arg::kU64;
  a.u = v;
  return a;
}

// Where formatted bytes collect before they are handed on. put() translates
// every LF into CR LF; when the buffer is full, and at finish(), the bytes go to
// flush. A Sink lives on the caller's stack for one print.
struct Sink {
  void (*flush)(void* context, const char* data, std::size_t size);
  void* context;
  std::size_t used;
  char buffer[256];
};
void put(Sink& sink, std::string_view bytes);
void finish(Sink& sink);

// Expands format into sink. "%d" writes a signed decimal, "%s" the bytes of a
// NUL-terminated string as they are (never read as a format), "%I64u" an
// unsigned 64-bit decimal; no padding, grouping or plus sign. The values are
// taken in order; a conversion with no value left, or whose value is of
// another kind, writes nothing. Any other "%" is written as it stands.
void format(Sink& sink, std::string_view fmt, const Arg* args, std::size_t count);

// Prints one catalogue text on the error stream; it is there when this
// returns. A failed write is not reported.
void print(Text text, const Arg* args = nullptr, std::size_t count = 0);

}  // namespace sizemod
