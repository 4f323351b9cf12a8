// Fuzz target: the whole decision from an argument vector to its outcome.
// Input: a control byte (which current directory the fake holds, and
// whether Windows' path rules or POSIX's), then up to five
// arguments separated by NUL bytes. Checks:
//  - an accepted option's value is its digit string modulo 2^64, by a plain
//    reference that reads it as two halves;
//  - the outcome does not depend on anything after the first faulty
//    argument;
//  - a target is the argument itself, with the current directory and the
//    separator in front unless it is rooted; a joined one that does not fit
//    the path buffer, terminator included, is never looked up.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../fake_platform.h"
#include "command_line.h"
#include "fuzz_check.h"

namespace {

using sizemod::Fault;

std::string g_directory;  // "" for a directory that cannot be obtained

// The value of a digit string modulo 2^64, computed another way: the digits
// are taken nine at a time.
std::uint64_t reference_value(std::string_view digits) {
  std::uint64_t v = 0;
  while (!digits.empty()) {
    std::size_t n = digits.size() < 9 ? digits.size() : 9;
    std::uint64_t chunk = 0, scale = 1;
    for (std::size_t i = 0; i < n; ++i) {
      chunk = chunk * 10 + static_cast<std::uint64_t>(digits[i] - '0');
      scale *= 10;
    }
    v = v * scale + chunk;
    digits.remove_prefix(n);
  }
  return v;
}

struct Result {
  sizemod::Request request;
  std::string target;     // the path the lookup is given
  bool too_long = false;  // the joined path did not fit, and nothing is looked up
};

sizemod::PathBuffer g_path;

Result decide(const std::vector<std::string>& args, const platform::PathRules& rules) {
  std::vector<const char*> argv{"sizemod"};
  for (const auto& a : args) argv.push_back(a.c_str());
  fake_platform::state().rules = rules;
  fake_platform::state().current_directory = g_directory;
  const platform::Arguments arguments{static_cast<int>(argv.size()),
                                      std::span<const char* const>(argv)};
  Result r{sizemod::read_command_line(arguments, rules, g_path), ""};
  if (!r.request.fault) {
    r.too_long = r.request.path == nullptr;
    if (!r.too_long) r.target = r.request.path;
  }
  return r;
}

bool same(const Result& a, const Result& b) {
  return a.request.fault == b.request.fault && a.request.dividesize == b.request.dividesize &&
         a.target == b.target && a.too_long == b.too_long;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t control = data[0];
  const bool windows = (control & 8) == 0;
  const platform::PathRules rules =
      windows ? platform::kWindowsPathRules : platform::kPosixPathRules;
  // Removed, and names the platform gives; a long one, which on POSIX does
  // not fit and is given as ".".
  static const char* const kWindowsDirectories[] = {"", "C:\\work", "C:\\",
                                                    "\\\\server\\share\\\xE8\xA1\xA8"};
  static const char* const kPosixDirectories[] = {"", "/home/u", "/", "/\xE8\xA1\xA8"};
  g_directory = (windows ? kWindowsDirectories : kPosixDirectories)[control & 3];
  if (control & 4) {
    g_directory =
        windows ? "C:\\" + std::string(256, 'd') : "/" + std::string(platform::kMaxPath, 'd');
  }

  std::vector<std::string> args;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  while (!rest.empty() && args.size() < 5) {
    std::size_t end = rest.find('\0');
    args.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }

  Result r = decide(args, rules);
  const std::optional<Fault> fault = r.request.fault;

  if (!fault) {
    // The last option's value; exactly one file argument, and its path.
    std::string file;
    int files = 0;
    std::uint64_t value = 0;
    for (const auto& a : args) {
      if (!a.empty() && a[0] == '-') {
        value = reference_value(std::string_view(a).substr(1));
      } else {
        file = a;
        ++files;
      }
    }
    FUZZ_CHECK(files == 1);
    FUZZ_CHECK(r.request.dividesize == value);
    const std::string joined = g_directory + rules.separator + file;
    if (r.too_long) {
      FUZZ_CHECK(rules.joins_current_directory && joined.size() >= platform::kMaxPath);
    } else {
      FUZZ_CHECK(r.target == file || (rules.joins_current_directory && r.target == joined));
    }
  }

  // Find the argument that faulted: the shortest prefix of the arguments
  // that ends with the same fault. Whatever follows it must not matter.
  if (fault == Fault::kBadDividesize || fault == Fault::kSecondFileName ||
      fault == Fault::kWildcard || fault == Fault::kCurrentDirectory) {
    std::size_t k = 1;
    while (k < args.size()) {
      std::vector<std::string> prefix(args.begin(), args.begin() + static_cast<long>(k));
      if (decide(prefix, rules).request.fault == fault) break;
      ++k;
    }
    std::vector<std::string> changed(args.begin(), args.begin() + static_cast<long>(k));
    static const char* const kTails[] = {"-x", "b*", "c.dat", "-7"};
    for (std::size_t i = k; i < args.size(); ++i) changed.emplace_back(kTails[(i + control) % 4]);
    FUZZ_CHECK(same(decide(changed, rules), r));
  }
  return 0;
}
