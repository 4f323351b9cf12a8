// Splitting a command-line string into arguments, for the Windows program,
// which receives its command line as one string.
//
//  1. After leading spaces and tabs the program name is skipped: up to and
//     including the next double quote when it begins with one, else up to the
//     first space or tab.
//  2. Runs of spaces and tabs separate arguments.
//  3. A double quote opens a quoted stretch that ends at the next double quote
//     or at the end of the string; the quotes are dropped, blanks inside
//     belong to the argument, and the stretch joins with text around it.
//  4. Backslash + double quote gives a literal double quote, which neither
//     opens nor closes a stretch. Every other backslash is kept as it is, so
//     two backslashes stay two.
//  5. The line is UTF-8, where every byte of a multi-byte character is 0x80
//     or above: no part of one is ever a quote, a backslash or a blank.
//  6. A pair of double quotes standing alone gives an empty argument.
#pragma once

#include <cstddef>
#include <string_view>

namespace sizemod {

// Splits line. The first max_args arguments are written NUL-terminated into
// out and pointed to from args; out needs line.size() + max_args bytes to hold
// them whatever the line; with less, storing stops at the first argument
// that might not fit, and the pointers from there on are left as they were.
// Returns the number of arguments in the line, stored or not, program name
// not counted.
int split_arguments(std::string_view line, char* out, std::size_t out_size, const char** args,
                    int max_args);

}  // namespace sizemod
