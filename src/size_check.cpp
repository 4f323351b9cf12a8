#include "size_check.h"

#include "messages.h"
#include "platform/platform.h"

namespace sizemod {

int verdict(std::uint64_t size, std::uint64_t dividesize) {
  std::uint64_t remainder = dividesize == 0 ? 0 : size % dividesize;
  return remainder == 0 ? kDivisible : kNotDivisible;
}

namespace {

// Looks the target up and prints its size line, or the lookup failure; the
// search ends on return, before the result line.
int look_up(const char* target, std::uint64_t dividesize) {
  if (target == nullptr) {
    print_lookup_failure(platform::name_too_long_error());
    return kError;
  }
  const platform::Entry entry(target);
  if (!entry.found()) {
    print_lookup_failure(entry.error());
    return kError;
  }
  print_size_line(entry.size(), dividesize);
  return verdict(entry.size(), dividesize);
}

}  // namespace

int check_size(const char* target, std::uint64_t dividesize) {
  const int result = look_up(target, dividesize);
  if (result != kError) print_result_line(result);
  return result;
}

}  // namespace sizemod
