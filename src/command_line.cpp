#include "command_line.h"

#include "messages.h"
#include "platform/platform.h"

namespace sizemod {
namespace {

// The Windows program keeps only the first arguments of its command line;
// every one the command line reads must be among them.
static_assert(platform::kStoredArguments >= 1 + kMaxArguments,
              "the program name and every argument the command line takes are stored");

bool has_wildcard(std::string_view arg) {
  return arg.find('*') != std::string_view::npos || arg.find('?') != std::string_view::npos;
}

// For a file argument that is not rooted, reads the current directory into
// buffer; *directory_length is its length where the name is to be joined
// behind it, else 0.
std::optional<Fault> read_directory(std::string_view arg, const platform::PathRules& rules,
                                    PathBuffer& buffer, std::size_t* directory_length) {
  *directory_length = 0;
  if (is_rooted(arg, rules.drives_and_backslashes_root)) return std::nullopt;
  const std::size_t length = platform::current_directory(buffer.bytes, sizeof buffer.bytes);
  if (length == 0 || length >= sizeof buffer.bytes) return Fault::kCurrentDirectory;
  if (rules.joins_current_directory) *directory_length = length;
  return std::nullopt;
}

// The name and the separator in front of it behind the directory_length
// bytes at the start of buffer; nullptr when they and the terminator do not
// fit.
const char* join(PathBuffer& buffer, std::size_t directory_length, std::string_view name,
                 char separator) {
  std::size_t at = directory_length;
  if (name.size() >= sizeof buffer.bytes - at - 1) return nullptr;
  buffer.bytes[at++] = separator;
  for (char c : name) buffer.bytes[at++] = c;
  buffer.bytes[at] = '\0';
  return buffer.bytes;
}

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

bool is_rooted(std::string_view arg, bool drives_and_backslashes) {
  if (!arg.empty() && arg[0] == '/') return true;
  if (!drives_and_backslashes) return false;
  return (!arg.empty() && arg[0] == '\\') || has_drive(arg);
}

Request read_command_line(const platform::Arguments& args, const platform::PathRules& rules,
                          PathBuffer& buffer) {
  Request request{std::nullopt, 0, nullptr};
  if (args.count < 2 || args.count > 1 + kMaxArguments) {
    request.fault = Fault::kArgumentCount;
    return request;
  }
  const char* file = nullptr;
  std::size_t directory_length = 0;
  for (const char* arg : args.stored.subspan(1)) {
    const std::string_view text(arg);
    if (!text.empty() && text[0] == '-') {
      if (!parse_dividesize(text, &request.dividesize)) {
        request.fault = Fault::kBadDividesize;
        return request;
      }
      continue;
    }
    if (file != nullptr) {
      request.fault = Fault::kSecondFileName;
      return request;
    }
    if (has_wildcard(text)) {
      request.fault = Fault::kWildcard;
      return request;
    }
    request.fault = read_directory(text, rules, buffer, &directory_length);
    if (request.fault) return request;
    file = arg;
  }
  if (file == nullptr) {
    request.fault = Fault::kMissingFileName;
  } else {
    request.path =
        directory_length == 0 ? file : join(buffer, directory_length, file, rules.separator);
  }
  return request;
}

void report_fault(Fault fault) {
  // The two faults that say the command line is not of the tool's form.
  if (fault == Fault::kArgumentCount || fault == Fault::kMissingFileName) print(Message::kUsage);
  print(fault_text(fault));
}

}  // namespace sizemod
