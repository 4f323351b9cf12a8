#include "arg_split.h"

namespace sizemod {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

int split_arguments(std::string_view line, char* out, std::size_t out_size, const char** args,
                    int max_args) {
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n && is_blank(line[i])) ++i;
  if (i < n && line[i] == '"') {
    ++i;
    while (i < n && line[i] != '"') ++i;
    if (i < n) ++i;
  } else {
    while (i < n && !is_blank(line[i])) ++i;
  }

  int count = 0;
  std::size_t used = 0;
  bool storing = true;
  for (;;) {
    while (i < n && is_blank(line[i])) ++i;
    if (i >= n) break;
    // Store this argument only while there is a slot and it is sure to fit;
    // once one does not fit, none after it is stored either.
    bool store = storing && count < max_args && out_size - used > n - i;
    if (!store) storing = false;
    char* arg = out + used;
    std::size_t length = 0;
    auto emit = [&](char c) {
      if (store) arg[length] = c;
      ++length;
    };
    bool quoted = false;
    while (i < n) {
      char c = line[i];
      if (!quoted && is_blank(c)) break;
      if (c == '\\' && i + 1 < n && line[i + 1] == '"') {
        emit('"');
        i += 2;
      } else if (c == '"') {
        quoted = !quoted;
        ++i;
      } else {
        emit(c);
        ++i;
      }
    }
    if (store) {
      arg[length] = '\0';
      args[count] = arg;
      used += length + 1;
    }
    ++count;
  }
  return count;
}

}  // namespace sizemod
