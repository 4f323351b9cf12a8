// The platform layer for Windows (Win32, ANSI code page).
//
// Divisions, in the order of platform.h: process, error stream, current
// directory, directory lookup.
//
// The tool works in the system's ANSI code page, but every string it takes
// from the system (the command line, the current directory) is read in UTF-16
// and converted here without best-fit mapping: the system's own ANSI forms
// turn characters the code page lacks into look-alikes, so that a full-width
// quote closes a quoted stretch, a full-width digit passes as a digit, "¥"
// becomes a backslash and "é" another file's "e".
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "arg_split.h"
#include "platform.h"

namespace platform {
namespace {

// The command line is at most 32,767 UTF-16 units; in the ANSI code page a
// unit takes at most two bytes, or three when that code page is UTF-8. The
// split needs the line's length plus one byte per stored argument.
constexpr std::size_t kCommandLineUnits = 32768;
constexpr std::size_t kCommandLineBytes = 3 * kCommandLineUnits;
char g_line[kCommandLineBytes];
char g_argument_bytes[kCommandLineBytes + kStoredArguments];
const char* g_argument_vector[kStoredArguments];

bool is_lead_byte(unsigned char b) {
  return IsDBCSLeadByte(b) != 0;
}

// How a UTF-16 string is to come out in the ANSI code page.
enum class Conversion {
  kArguments,  // a character with no exact form becomes the default "?"
  kExact,      // a character with no exact form fails the conversion
};

// Converts size units of text into out (no terminator) and returns the bytes
// written; 0 when out is too small or, for kExact, a character has no exact
// form. No character ever comes out as a look-alike.
std::size_t to_ansi(const wchar_t* text, std::size_t size, char* out, std::size_t out_size,
                    Conversion conversion) {
  if (size == 0) return 0;
  const int units = static_cast<int>(size), bytes = static_cast<int>(out_size);
  if (GetACP() == CP_UTF8) {
    // UTF-8 has no best fit, and takes neither WC_NO_BEST_FIT_CHARS nor a
    // default character; only an unpaired surrogate has no exact form.
    DWORD flags = conversion == Conversion::kExact ? WC_ERR_INVALID_CHARS : 0;
    int n = WideCharToMultiByte(CP_UTF8, flags, text, units, out, bytes, nullptr, nullptr);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  BOOL defaulted = FALSE;
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, units, out, bytes, nullptr,
                              &defaulted);
  if (n <= 0 || (conversion == Conversion::kExact && defaulted)) return 0;
  return static_cast<std::size_t>(n);
}

}  // namespace

// --- Process -------------------------------------------------------------

Arguments start(int, char**) {
  // The C runtime's argv follows other quoting rules, may expand wildcards
  // and comes from the best-fit ANSI command line; the tool reads the line
  // itself.
  const wchar_t* wide = GetCommandLineW();
  std::size_t units = wide == nullptr ? 0 : static_cast<std::size_t>(lstrlenW(wide));
  if (units > kCommandLineUnits) units = kCommandLineUnits;
  std::size_t length = to_ansi(wide, units, g_line, sizeof g_line, Conversion::kArguments);
  g_argument_vector[0] = "";
  int count = sizemod::split_arguments(std::string_view(g_line, length), is_lead_byte,
                                       g_argument_bytes, sizeof g_argument_bytes,
                                       g_argument_vector + 1, kStoredArguments - 1);
  return Arguments{count + 1, g_argument_vector};
}

// --- Error stream --------------------------------------------------------

void write_error(const char* data, std::size_t size) {
  // Straight to the handle: the C runtime's stderr would translate line ends
  // a second time and may hold output back until exit.
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  while (size > 0) {
    DWORD chunk = size > 0x10000 ? 0x10000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) return;
    data += written;
    size -= written;
  }
}

TextForm error_stream_form() {
  return TextForm::kCp932;
}

// --- Current directory ---------------------------------------------------

std::size_t current_directory(char* buffer, std::size_t size) {
  // A directory of MAX_PATH units or more takes at least as many bytes, so
  // it could not fit in size bytes in any code page.
  wchar_t wide[MAX_PATH];
  DWORD units = GetCurrentDirectoryW(MAX_PATH, wide);
  if (units == 0 || units >= MAX_PATH || size == 0) return 0;
  // A name the code page cannot spell exactly cannot be joined with a file
  // name in it: the directory cannot be had.
  std::size_t n = to_ansi(wide, units, buffer, size - 1, Conversion::kExact);
  if (n == 0) return 0;
  buffer[n] = '\0';
  return n;
}

// --- Directory lookup ----------------------------------------------------

bool find_entry(const char* path, Entry* entry, int* error) {
  // FindFirstFileA searches with a pattern, and reads "<", ">" and '"' as
  // wildcards besides "*" and "?" (which the command line refuses). No file
  // name can hold them, so a path that does names no file. All three lie
  // below 0x40, the least second byte of a double-byte character in any ANSI
  // code page (and UTF-8's continuation bytes are 0x80 and above), so a plain
  // byte search finds exactly those characters.
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '<' || *p == '>' || *p == '"') {
      *error = ERROR_INVALID_NAME;
      return false;
    }
  }
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(path, &data);
  if (search == INVALID_HANDLE_VALUE) {
    *error = static_cast<int>(GetLastError());
    return false;
  }
  entry->size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  entry->search = search;
  return true;
}

void end_find(Entry* entry) {
  FindClose(static_cast<HANDLE>(entry->search));
}

int name_too_long_error() {
  return ERROR_FILENAME_EXCED_RANGE;
}

ErrorText error_text(int code, TextForm) {
  // Inserts ("%1") are left as written: there are no arguments to fill them.
  char* text = nullptr;
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&text), 0,
      nullptr);
  if (n == 0 || text == nullptr) return ErrorText{"", nullptr};
  return ErrorText{text, text};
}

void release_error_text(ErrorText text) {
  if (text.allocation != nullptr) LocalFree(text.allocation);
}

}  // namespace platform
