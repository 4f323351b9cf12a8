// The message catalogue and the error stream.
//
// Every byte the tool writes is one of the catalogue's texts, with its
// conversions filled in, and goes to the standard error stream in the form
// the platform says that stream takes (platform::TextForm): code page 932 with
// CR LF, the Windows program's bytes, which the POSIX program also writes
// under a Shift_JIS locale; or the same texts in UTF-8. Line ends are
// translated on the way where the form has CR LF (inside inserted text too;
// see format.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace sizemod {

// The texts without values, printed as they stand.
enum class Text : unsigned char {
  kUsage,             // the nine-line banner
  kArgumentCount,     // error(2): wrong number of arguments
  kRecordLength,      // error(2): the record size must be digits
  kSecondFileName,    // error(2): only one file name
  kWildcard,          // error(2): no * or ? in the file name
  kCurrentDirectory,  // error(2): the current directory cannot be read
  kMissingFileName,   // error(2): no file name given
};

// The texts with values. Each is printed by its own function below, which
// takes exactly the values its text converts.
enum class ValueText : unsigned char {
  kLookupFailure,  // error(%d)%s  then  ReturnCode(2):   (no line end)
  kSizeLine,       // file size %I64u bytes / record size %I64u bytes
  kResultLine,     // ReturnCode(%d)
};

// The catalogue bytes of a text in the encoding of form (code page 932 or
// UTF-8), conversions unfilled, line ends as LF.
std::string_view catalogue_text(Text text, platform::TextForm form = platform::TextForm::kCp932);
std::string_view catalogue_text(ValueText text,
                                platform::TextForm form = platform::TextForm::kCp932);

// The form every print takes from here on (code page 932 with CR LF until
// it is set), and the form now in use.
void use_form(platform::TextForm form);
platform::TextForm form();

// Each prints one catalogue text on the error stream; it is there when the
// function returns. A failed write is not reported.
void print(Text text);
void print_lookup_failure(int code, const char* system_text);
void print_size_line(std::uint64_t file_size, std::uint64_t record_size);
void print_result_line(int code);

}  // namespace sizemod
