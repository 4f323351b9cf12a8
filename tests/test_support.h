// Helpers shared by the unit, end-to-end and fuzz tests.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace test_support {

// text converted by iconv from one encoding to another (iconv's names),
// never by the tool; nothing when iconv cannot convert all of it.
inline std::optional<std::string> try_convert(std::string_view text, const char* from,
                                              const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv has no " << from << " to " << to;
    return std::nullopt;
  }
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size(), out_left = out.size();
  char* at = out.data();
  const bool whole = iconv(cd, &in, &in_left, &at, &out_left) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (!whole) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

// text converted by iconv, all of it: a failure of the test otherwise.
inline std::string convert(std::string_view text, const char* from, const char* to) {
  std::optional<std::string> out = try_convert(text, from, to);
  if (!out) {
    ADD_FAILURE() << "not convertible from " << from << " to " << to << ": " << text;
    return {};
  }
  return *out;
}

// UTF-8 text in encoding `to`, one character at a time: each character that
// encoding lacks becomes `missing`.
inline std::string convert_each_or(std::string_view utf8, const char* to,
                                   std::string_view missing) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::optional<std::string> one = try_convert(utf8.substr(i, length), "UTF-8", to);
    out += one ? *one : std::string(missing);
    i += length;
  }
  return out;
}

// Code page 932 bytes as UTF-8.
inline std::string cp932_to_utf8(std::string_view bytes) {
  return convert(bytes, "CP932", "UTF-8");
}

// Every LF as CR LF, as the tool's error stream and batch files have them.
inline std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A writer for the formatter's Sink that appends what it is given to the
// std::string that context points to; it never fails.
inline bool append_to_string(void* context, const char* data, std::size_t size) {
  static_cast<std::string*>(context)->append(data, size);
  return true;
}

}  // namespace test_support
