// Helpers shared by the unit and end-to-end tests.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <string_view>

namespace test_support {

// text converted by iconv from one encoding to another (iconv's names):
// never by the tool.
inline std::string convert(std::string_view text, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv has no " << from << " to " << to;
    return {};
  }
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size(), out_left = out.size();
  char* at = out.data();
  if (iconv(cd, &in, &in_left, &at, &out_left) == static_cast<size_t>(-1)) {
    ADD_FAILURE() << "not convertible from " << from << " to " << to << ": " << text;
  }
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

// Code page 932 bytes as UTF-8.
inline std::string cp932_to_utf8(std::string_view bytes) {
  return convert(bytes, "CP932", "UTF-8");
}

}  // namespace test_support
