#include "size_check.h"

#include "messages.h"
#include "platform/platform.h"

namespace sizemod {

int ret_code(std::uint64_t size, std::uint64_t dividesize) {
  std::uint64_t remainder = dividesize == 0 ? 0 : size % dividesize;
  return remainder == 0 ? kDivisible : kNotDivisible;
}

int report_lookup_failure(int error) {
  platform::ErrorText text = platform::error_text(error, form());
  print_lookup_failure(error, text.text);
  platform::release_error_text(text);
  return kError;
}

int check_size(const char* target, std::uint64_t dividesize) {
  platform::Entry entry;
  int error = 0;
  if (!platform::find_entry(target, &entry, &error)) return report_lookup_failure(error);
  print_size_line(entry.size, dividesize);
  int code = ret_code(entry.size, dividesize);
  platform::end_find(&entry);
  print_result_line(code);
  return code;
}

}  // namespace sizemod
