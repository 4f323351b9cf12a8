// The message catalogue and the error stream.
//
// Every byte the tool writes is one of the catalogue's texts, with its
// conversions filled in, and goes to the standard error stream in the
// encoding the platform says that stream takes (platform::TextEncoding): code
// page 932 with CR LF, the Windows program's bytes, which the POSIX program
// also writes under a Shift_JIS locale; the same texts in UTF-8; or in
// EUC-JP, under an EUC-JP locale. Line ends are translated on the way where
// the encoding has CR LF (inside inserted text too; see format.h). Each text
// is formatted whole and handed to the stream in one platform::write_error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace sizemod {

// What ends a run before any lookup, as the command line finds it; each
// fault is reported by a fixed text of its own (fault_text).
enum class Fault : unsigned char {
  kArgumentCount,     // fewer than one or more than three arguments
  kBadDividesize,     // a byte after "-" is not a digit
  kSecondFileName,    // more than one file argument
  kWildcard,          // "*" or "?" in the file argument
  kCurrentDirectory,  // the file argument needs the current directory and it cannot be had
  kMissingFileName,   // no file argument at all
};
inline constexpr std::size_t kFaultCount = static_cast<std::size_t>(Fault::kMissingFileName) + 1;

// The catalogue's texts, in the order of its table: the usage banner, the
// text of each Fault in Fault's order, then the texts with values.
enum class Message : unsigned char {
  kUsage,  // the nine-line banner
  // Then a text for each Fault (fault_text), "error(2):" and what is wrong.
  // The texts with values, each printed by its own function below.
  kLookupFailure = 1 + kFaultCount,  // error(%d)%s  then  ReturnCode(2):   (no line end)
  kSizeLine,                         // file size %I64u bytes / record size %I64u bytes
  kResultLine,                       // ReturnCode(%d)
};
inline constexpr std::size_t kMessageCount = static_cast<std::size_t>(Message::kResultLine) + 1;

// The text that reports a fault.
constexpr Message fault_text(Fault fault) {
  return static_cast<Message>(1 + static_cast<std::size_t>(fault));
}

// Whether a text has values to fill in, and so its own print function.
constexpr bool takes_values(Message message) {
  return message >= Message::kLookupFailure;
}

// The encoding every print takes from here on; code page 932 with CR LF
// until it is set.
void use_encoding(platform::TextEncoding encoding);

// Each prints one catalogue text on the error stream; it is there when the
// function returns. A failed write is not reported.
void print(Message message);  // a text that takes no values
// The platform's code and its own text for it, fetched here in the stream's
// encoding and released once printed.
void print_lookup_failure(int code);
void print_size_line(std::uint64_t file_size, std::uint64_t dividesize);
void print_result_line(int verdict);

}  // namespace sizemod
