#include "messages.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "catalogue_text.h"
#include "test_support.h"

namespace {

using sizemod::Message;

Message message(std::size_t i) {
  return static_cast<Message>(i);
}

// Each UTF-8 text is its code page 932 text, converted by iconv here.
TEST(Catalogue, Utf8TextsAreTheCp932TextsConverted) {
  for (std::size_t i = 0; i < sizemod::kMessageCount; ++i) {
    EXPECT_EQ(test_support::catalogue_text(message(i), platform::TextEncoding::kUtf8),
              test_support::cp932_to_utf8(test_support::catalogue_text(message(i))))
        << i;
  }
}

// Each EUC-JP text too. Code page 932's wave dash (0x81 0x60) is the JIS
// character 1-33, 0xA1 0xC1 in EUC-JP; iconv's EUC-JP-MS maps it so, where
// its plain EUC-JP would take JIS X 0212's full-width tilde instead.
TEST(Catalogue, EucJpTextsAreTheCp932TextsConverted) {
  for (std::size_t i = 0; i < sizemod::kMessageCount; ++i) {
    EXPECT_EQ(test_support::catalogue_text(message(i), platform::TextEncoding::kEucJp),
              test_support::convert(test_support::catalogue_text(message(i)), "CP932", "EUC-JP-MS"))
        << i;
  }
}

}  // namespace
