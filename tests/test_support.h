// Helpers shared by the unit tests.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <string_view>

namespace test_support {

// Code page 932 bytes as UTF-8, converted by iconv: never by the tool.
inline std::string cp932_to_utf8(std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv has no CP932";
    return {};
  }
  std::string out(bytes.size() * 3 + 1, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size(), out_left = out.size();
  char* to = out.data();
  if (iconv(cd, &in, &in_left, &to, &out_left) == static_cast<size_t>(-1)) {
    ADD_FAILURE() << "not CP932: " << bytes;
  }
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace test_support
