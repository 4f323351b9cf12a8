#include "size_check.h"

#include "messages.h"
#include "platform/platform.h"

namespace sizemod {

int verdict(std::uint64_t size, std::uint64_t dividesize) {
  std::uint64_t remainder = dividesize == 0 ? 0 : size % dividesize;
  return remainder == 0 ? kDivisible : kNotDivisible;
}

int check_size(const char* target, std::uint64_t dividesize) {
  platform::Entry entry;
  int error = platform::name_too_long_error();
  if (target == nullptr || !platform::find_entry(target, &entry, &error)) {
    print_lookup_failure(error);
    return kError;
  }
  print_size_line(entry.size, dividesize);
  const int result = verdict(entry.size, dividesize);
  platform::end_find(&entry);
  print_result_line(result);
  return result;
}

}  // namespace sizemod
