#include "fake_platform.h"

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

std::string text_of(int code) {
  return "text of " + std::to_string(code);
}

}  // namespace fake_platform

namespace platform {

using fake_platform::state;

bool write_error(const char* data, std::size_t size) {
  state().written.append(data, size);
  state().open_at_last_write = state().open_searches;
  return true;
}

std::size_t current_directory(char* buffer, std::size_t size) {
  ++state().directory_calls;
  const std::string& directory = state().current_directory;
  if (directory.empty() || directory.size() >= size) return 0;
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

ErrorText::ErrorText(int code, TextEncoding) {
  set_error_text(fake_platform::text_of(code));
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
