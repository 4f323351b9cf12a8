// The catalogue's texts as it holds them, for the tests that check them.
#pragma once

#include <cstddef>
#include <string_view>

#include "catalogue.h"

namespace test_support {

// A text in an encoding, conversions unfilled, line ends as LF.
inline std::string_view catalogue_text(
    sizemod::Message message, platform::TextEncoding encoding = platform::TextEncoding::kCp932) {
  return sizemod::text_in(sizemod::kCatalogue[static_cast<std::size_t>(message)], encoding);
}

}  // namespace test_support
