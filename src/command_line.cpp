#include "command_line.h"

#include "messages.h"
#include "platform/platform.h"
#include "size_check.h"

namespace sizemod {
namespace {

bool has_wildcard(std::string_view arg) {
  return arg.find('*') != std::string_view::npos || arg.find('?') != std::string_view::npos;
}

void copy_bytes(char* to, std::string_view from) {
  for (std::size_t i = 0; i < from.size(); ++i) to[i] = from[i];
}

// Builds the target path of a file argument into target: the argument as it
// stands, or the current directory, the separator and the argument.
Fault resolve_target(std::string_view arg, const Environment& env, char* target,
                     std::size_t target_size, Request* request) {
  static char directory[platform::kCurrentDirectorySize];  // static: see target in run()
  std::size_t length = 0;  // of the directory put in front; 0 for none
  if (!is_used_unchanged(arg)) {
    length = env.current_directory(directory, sizeof directory);
    if (length == 0 || length >= sizeof directory) return Fault::kCurrentDirectory;
  }
  const std::size_t prefix = length == 0 ? 0 : length + 1;
  const std::size_t total = prefix + arg.size();
  request->target_too_long = total >= target_size;
  if (request->target_too_long) return Fault::kNone;
  copy_bytes(target, std::string_view(directory, length));
  if (prefix != 0) target[length] = env.separator;
  copy_bytes(target + prefix, arg);
  target[total] = '\0';
  request->target_length = total;
  return Fault::kNone;
}

// How each fault is reported, a row for each Fault after kNone, in order.
struct FaultReport {
  Fault fault;
  bool usage_first;  // the banner comes before the fault's own text
  Text text;
};
constexpr FaultReport kFaultReports[] = {
    {Fault::kArgumentCount, true, Text::kArgumentCount},
    {Fault::kRecordLength, false, Text::kRecordLength},
    {Fault::kSecondFileName, false, Text::kSecondFileName},
    {Fault::kWildcard, false, Text::kWildcard},
    {Fault::kCurrentDirectory, false, Text::kCurrentDirectory},
    {Fault::kMissingFileName, true, Text::kMissingFileName},
};

constexpr bool rows_in_fault_order() {
  std::size_t i = 0;
  for (const FaultReport& report : kFaultReports) {
    if (static_cast<std::size_t>(report.fault) != ++i) return false;
  }
  return i == static_cast<std::size_t>(Fault::kMissingFileName);
}
static_assert(rows_in_fault_order(), "one report for each fault, in Fault's order");

// The Windows program splits its command line itself and keeps only the
// first entries; all that read_command_line reads must be among them.
static_assert(platform::kStoredArguments >= 1 + kMaxArguments,
              "the program name and every argument the command line takes are stored");

}  // namespace

bool parse_dividesize(std::string_view option, std::uint64_t* value) {
  std::uint64_t v = 0;
  for (std::size_t i = 1; i < option.size(); ++i) {
    char c = option[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');  // wraps modulo 2^64, as documented
  }
  *value = v;
  return true;
}

bool has_drive(std::string_view arg) {
  return arg.size() >= 2 && arg[1] == ':';
}

bool is_used_unchanged(std::string_view arg) {
  if (!arg.empty() && (arg[0] == '\\' || arg[0] == '/')) return true;
  return has_drive(arg);
}

Request read_command_line(int argc, const char* const* argv, const Environment& env, char* target,
                          std::size_t target_size) {
  Request request{Fault::kNone, 0, 0, false};
  if (argc < 2 || argc > 1 + kMaxArguments) {
    request.fault = Fault::kArgumentCount;
    return request;
  }
  bool have_file = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg(argv[i]);
    if (!arg.empty() && arg[0] == '-') {
      if (!parse_dividesize(arg, &request.dividesize)) {
        request.fault = Fault::kRecordLength;
        return request;
      }
      continue;
    }
    if (have_file) {
      request.fault = Fault::kSecondFileName;
      return request;
    }
    if (has_wildcard(arg)) {
      request.fault = Fault::kWildcard;
      return request;
    }
    request.fault = resolve_target(arg, env, target, target_size, &request);
    if (request.fault != Fault::kNone) return request;
    have_file = true;
  }
  if (!have_file) request.fault = Fault::kMissingFileName;
  return request;
}

int run(int argc, const char* const* argv) {
  use_form(platform::error_stream_form());
  const Environment env{platform::current_directory, platform::kPathSeparator};
  // Static, as the directory in resolve_target: on Windows both hold any
  // path the system takes in UTF-8 (about 96 KiB), and a stack frame that
  // large is touched page by page at every start (MinGW's stack probe).
  static char target[platform::kMaxPath];
  Request request = read_command_line(argc, argv, env, target, sizeof target);
  if (request.fault != Fault::kNone) {
    const FaultReport& report = kFaultReports[static_cast<std::size_t>(request.fault) - 1];
    if (report.usage_first) print(Text::kUsage);
    print(report.text);
    return kError;
  }
  if (request.target_too_long) return report_lookup_failure(platform::name_too_long_error());
  return check_size(target, request.dividesize);
}

}  // namespace sizemod
