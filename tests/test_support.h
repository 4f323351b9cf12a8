// Helpers shared by the unit tests.
#pragma once

namespace test_support {

// The lead bytes of code page 932, whatever this machine's locale.
inline bool cp932_lead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// A single-byte code page.
inline bool no_lead(unsigned char) {
  return false;
}

}  // namespace test_support
