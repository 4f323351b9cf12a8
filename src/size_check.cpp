#include "size_check.h"

#include "messages.h"

namespace sizemod {
namespace {

// The target path, NUL-terminated: the name itself, or the directory, the
// separator and the name joined in a buffer of the longest path the
// platform holds. nullptr when it does not fit.
const char* target_path(const Target& target) {
  // Static: on Windows it holds about 96 KiB (see resolve_target).
  static char path[platform::kMaxPath];
  if (target.directory.empty()) return target.name;
  std::size_t at = 0;
  auto append = [&](std::string_view bytes) {
    if (bytes.size() >= sizeof path - at) return false;
    for (char c : bytes) path[at++] = c;
    return true;
  };
  if (!append(target.directory) || !append(std::string_view(&target.separator, 1)) ||
      !append(target.name)) {
    return nullptr;
  }
  path[at] = '\0';
  return path;
}

}  // namespace

int verdict(std::uint64_t size, std::uint64_t dividesize) {
  std::uint64_t remainder = dividesize == 0 ? 0 : size % dividesize;
  return remainder == 0 ? kDivisible : kNotDivisible;
}

int check_size(const Target& target, std::uint64_t dividesize, const Lookup& lookup) {
  const char* path = target_path(target);
  platform::Entry entry;
  int error = lookup.name_too_long_error;
  if (path == nullptr || !lookup.find_entry(path, &entry, &error)) {
    print_lookup_failure(error);
    return kError;
  }
  print_size_line(entry.size, dividesize);
  const int result = verdict(entry.size, dividesize);
  lookup.end_find(&entry);
  print_result_line(result);
  return result;
}

}  // namespace sizemod
