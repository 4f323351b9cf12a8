#include "fake_platform.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/platform.h"

namespace fake_platform {

State& state() {
  static State s;
  return s;
}

void reset() {
  state() = State{};
}

std::string text_of(int code, platform::TextEncoding encoding) {
  using platform::TextEncoding;
  // "エラー" (an error): its UTF-8 and its code page 932 bytes.
  switch (encoding) {
    case TextEncoding::kUtf8:
    case TextEncoding::kUtf8Crlf:
      return "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC " + std::to_string(code);
    case TextEncoding::kCp932:
      return "\x83\x47\x83\x89\x81\x5B " + std::to_string(code);
    case TextEncoding::kEucJp:
      break;
  }
  return "error " + std::to_string(code);
}

}  // namespace fake_platform

namespace platform {

using fake_platform::state;

bool write_error(const char* data, std::size_t size) {
  state().written.append(data, size);
  state().open_at_last_write = state().open_searches;
  return true;
}

namespace {

bool same_rules(const PathRules& a, const PathRules& b) {
  return a.separator == b.separator && a.joins_current_directory == b.joins_current_directory &&
         a.drives_and_backslashes_root == b.drives_and_backslashes_root;
}

}  // namespace

std::size_t current_directory(char* buffer, std::size_t size) {
  ++state().directory_calls;
  const bool windows = same_rules(state().rules, kWindowsPathRules);
  // Rules of no platform would answer for a system there is none of.
  if (!windows && !same_rules(state().rules, kPosixPathRules)) std::abort();
  const std::string& directory = state().current_directory;
  if (directory.empty() || size < (windows ? 1 : 2)) return 0;
  const bool whole = directory.size() < size && (windows || directory[0] == '/');
  if (!whole) {
    if (windows) return 0;
    buffer[0] = '.';
    buffer[1] = '\0';
    return 1;
  }
  std::memcpy(buffer, directory.c_str(), directory.size() + 1);
  return directory.size();
}

Entry::Entry(const char* path) {
  state().asked = path;
  if (state().asked != state().known) {
    error_ = fake_platform::kMissing;
    return;
  }
  found_ = true;
  size_ = state().size;
  search_ = &state().open_searches;
  ++state().open_searches;
}

Entry::~Entry() {
  if (search_ == &state().open_searches) --state().open_searches;
}

int name_too_long_error() {
  return fake_platform::kNameTooLong;
}

namespace {

// The text an ErrorText hands out; its release overwrites it, so that a text
// printed after its release shows that.
char g_error_text[64];

void set_error_text(std::string_view text) {
  g_error_text[text.copy(g_error_text, sizeof g_error_text - 1)] = '\0';
}

}  // namespace

ErrorText::ErrorText(int code, TextEncoding encoding) {
  set_error_text(fake_platform::text_of(code, encoding));
  text_ = g_error_text;
  allocation_ = &state().unreleased_texts;
  ++state().unreleased_texts;
}

ErrorText::~ErrorText() {
  if (allocation_ != &state().unreleased_texts) return;
  --state().unreleased_texts;
  set_error_text("released");
}

}  // namespace platform
