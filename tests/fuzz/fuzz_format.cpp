// Fuzz target: the formatter and the line-end translation.
// The input is read as a list of parts: a literal run (no "%"), or one
// conversion with its value. The formatted text must be exactly the parts
// in order, each LF as CR LF, so its length is the sum of theirs.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../test_support.h"
#include "format.h"
#include "fuzz_check.h"

namespace {

using test_support::crlf;

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool more() const { return at < size; }
  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  std::uint64_t u64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | byte();
    return v;
  }
  std::string text(bool allow_percent) {
    std::size_t n = byte() % 64;
    std::string s;
    while (n-- > 0 && more()) {
      char c = static_cast<char>(byte());
      if (c == '\0' || (c == '%' && !allow_percent)) c = 'x';
      s += c;
    }
    return s;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  std::string fmt, expected;
  std::vector<std::string> strings;  // keep inserted texts alive
  strings.reserve(size);
  std::vector<sizemod::Value> values;
  while (in.more()) {
    switch (in.byte() % 4) {
      case 0: {  // a literal run
        std::string s = in.text(false);
        fmt += s;
        expected += crlf(s);
        break;
      }
      case 1: {
        auto v = static_cast<std::int32_t>(in.u64());
        fmt += "%d";
        values.push_back(sizemod::Value{.i = v});
        expected += std::to_string(v);
        break;
      }
      case 2: {
        std::uint64_t v = in.u64();
        fmt += "%I64u";
        values.push_back(sizemod::Value{.u = v});
        expected += std::to_string(v);
        break;
      }
      case 3: {  // inserted text may hold "%", never read as a format
        strings.push_back(in.text(true));
        fmt += "%s";
        values.push_back(sizemod::Value{.s = strings.back().c_str()});
        expected += crlf(strings.back());
        break;
      }
    }
  }
  std::string out;
  char buffer[256];
  sizemod::Sink sink{test_support::append_to_string, &out, buffer, sizeof buffer};
  sizemod::format(sink, fmt, values.data(), values.size());
  sizemod::finish(sink);
  FUZZ_CHECK(out.size() == expected.size());
  FUZZ_CHECK(out == expected);
  return 0;
}
