// The platform layer for Windows (Win32, Unicode). Divisions, in the order
// of platform.h: process, error stream, current directory, directory lookup.
//
// UTF-8 inside, UTF-16 at the system: the ANSI functions spell only the ANSI
// code page's characters and turn the others into "?" or a look-alike ("é"
// into another file's "e", "¥" into a backslash); for a name that code page
// can spell, the answer is the one they give. An unpaired surrogate has no
// UTF-8: on the command line it becomes "?", which the command line refuses,
// so that no lookup answers for a name that was not typed; in the current
// directory it makes one that cannot be had.
//
// A path of MAX_PATH units or more is looked up in the extended-length form
// ("\\?\C:\...", "\\?\UNC\server\share\..."), which every Windows takes
// up to 32,767 units: the short form takes it only where the system's
// long-path setting is on, which a default install lacks. The x86 program
// turns off the redirection of system folders for its one lookup, so that it
// answers for the very file named, as the x86_64 program does.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "arg_split.h"
#include "platform.h"

namespace platform {
namespace {

// The most UTF-16 units the command line, a path or the current directory
// takes, terminator included; in UTF-8 a unit takes at most three bytes.
constexpr std::size_t kUnits = 32768;
constexpr std::size_t kLineBytes = 3 * kUnits;
static_assert(kMaxPath >= 3 * (kUnits - 1) + 1,
              "a buffer holds every path the system takes, in UTF-8");

// All buffers are static: a large stack frame is touched page by page at
// every start (the stack probe), a static one only as far as it is written.
// The split needs the line's length plus one byte per stored argument.
char g_line[kLineBytes];
char g_argument_bytes[kLineBytes + kStoredArguments];
const char* g_argument_vector[kStoredArguments];

// Converts units of UTF-16 into out as UTF-8 (no terminator) and returns the
// bytes written: 0 for no units, when out is too small, or when the text
// holds an unpaired surrogate.
std::size_t to_utf8(const wchar_t* text, std::size_t units, char* out, std::size_t size) {
  if (units == 0) return 0;
  int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(units), out,
                              static_cast<int>(size), nullptr, nullptr);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

bool is_high_surrogate(wchar_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low_surrogate(wchar_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// Copies units of text into out with each unpaired surrogate turned into
// "?".
void mend_surrogates(const wchar_t* text, std::size_t units, wchar_t* out) {
  for (std::size_t i = 0; i < units; ++i) {
    wchar_t u = text[i];
    if (is_high_surrogate(u) && i + 1 < units && is_low_surrogate(text[i + 1])) {
      out[i] = u;
      out[i + 1] = text[i + 1];
      ++i;
    } else {
      out[i] = is_high_surrogate(u) || is_low_surrogate(u) ? L'?' : u;
    }
  }
}

// --- The console ---------------------------------------------------------

// Whether standard error is a console, asked once.
enum class Stream : unsigned char { kUnknown, kConsole, kOther };
Stream g_stream = Stream::kUnknown;

bool error_is_console() {
  if (g_stream == Stream::kUnknown) {
    DWORD mode = 0;
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    const bool console =
        handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
    g_stream = console ? Stream::kConsole : Stream::kOther;
  }
  return g_stream == Stream::kConsole;
}

// UTF-8 waiting to be written to the console: at most the start of one
// character from the last call, then what this call adds. Characters go to
// WriteConsoleW whole, never a UTF-8 sequence or a surrogate pair in halves.
char g_console_bytes[1024];
std::size_t g_console_pending = 0;
wchar_t g_console_units[sizeof g_console_bytes];

// The length of the longest start of bytes that ends on a character's end:
// all of them, unless they end inside a UTF-8 sequence. Bytes that are not
// UTF-8 are let through whole (the conversion makes U+FFFD of them).
std::size_t whole_characters(const char* bytes, std::size_t size) {
  for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
    auto b = static_cast<unsigned char>(bytes[size - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return length > back ? size - back : size;
  }
  return size;
}

bool write_console(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    std::size_t take = sizeof g_console_bytes - g_console_pending;
    if (take > size) take = size;
    for (std::size_t i = 0; i < take; ++i) g_console_bytes[g_console_pending + i] = data[i];
    data += take;
    size -= take;
    const std::size_t held = g_console_pending + take;
    const std::size_t whole = whole_characters(g_console_bytes, held);
    int units = whole == 0
                    ? 0
                    : MultiByteToWideChar(
                          CP_UTF8, 0, g_console_bytes, static_cast<int>(whole), g_console_units,
                          static_cast<int>(sizeof g_console_units / sizeof g_console_units[0]));
    for (int at = 0; at < units;) {
      DWORD written = 0;
      if (!WriteConsoleW(handle, g_console_units + at, static_cast<DWORD>(units - at), &written,
                         nullptr) ||
          written == 0) {
        g_console_pending = 0;
        return false;
      }
      at += static_cast<int>(written);
    }
    for (std::size_t i = whole; i < held; ++i) g_console_bytes[i - whole] = g_console_bytes[i];
    g_console_pending = held - whole;
  }
  return true;
}

}  // namespace

// --- Process -------------------------------------------------------------

Arguments start(int, char**) {
  // The C runtime's argv follows other quoting rules, may expand wildcards
  // and comes from the ANSI command line; the tool reads the line itself.
  const wchar_t* wide = GetCommandLineW();
  const std::size_t units = wide == nullptr ? 0 : static_cast<std::size_t>(lstrlenW(wide));
  g_argument_vector[0] = "";
  // The system keeps a process's command line in a counted string of at
  // most 32,767 units (CreateProcess refuses a longer one), which the
  // buffers hold whole. A longer one is refused, never read in part: the
  // answer is never the one for the start of a line.
  if (units > kUnits - 1) return Arguments{1, std::span<const char* const>(g_argument_vector, 1)};
  std::size_t length = to_utf8(wide, units, g_line, sizeof g_line);
  if (length == 0 && units > 0) {
    static wchar_t mended[kUnits];
    mend_surrogates(wide, units, mended);
    length = to_utf8(mended, units, g_line, sizeof g_line);
    // The failed conversion may have written past where the mended line
    // ends (a surrogate alone takes three bytes, its "?" one): nothing of it
    // is left past the line's end.
    for (std::size_t i = length; i < 3 * units; ++i) g_line[i] = '\0';
  }
  const int count = 1 + sizemod::split_arguments(std::string_view(g_line, length), g_argument_bytes,
                                                 sizeof g_argument_bytes, g_argument_vector + 1,
                                                 static_cast<int>(kStoredArguments) - 1);
  std::size_t stored = static_cast<std::size_t>(count);
  if (stored > kStoredArguments) stored = kStoredArguments;
  return Arguments{count, std::span<const char* const>(g_argument_vector, stored)};
}

// --- Error stream --------------------------------------------------------

TextEncoding error_stream_encoding() {
  // A console shows characters, whatever its code page, when it is given
  // them in UTF-16; anything else keeps the bytes scripts and files have
  // always had.
  return error_is_console() ? TextEncoding::kUtf8Crlf : TextEncoding::kCp932;
}

bool write_error(const char* data, std::size_t size) {
  // Straight to the handle: the C runtime's stderr would translate line ends
  // a second time and may hold output back until exit.
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  if (error_is_console()) return write_console(handle, data, size);
  // The most one WriteFile is handed; a text is far shorter.
  constexpr DWORD kWriteChunk = 0x10000;
  while (size > 0) {
    DWORD chunk = size > kWriteChunk ? kWriteChunk : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

// --- Current directory ---------------------------------------------------

std::size_t current_directory(char* buffer, std::size_t size) {
  // At its full length: a long-path-aware process can stand in a directory
  // longer than MAX_PATH.
  static wchar_t directory[kUnits];
  DWORD units = GetCurrentDirectoryW(kUnits, directory);
  if (units == 0 || units >= kUnits || size == 0) return 0;
  std::size_t n = to_utf8(directory, units, buffer, size - 1);
  if (n == 0) return 0;
  buffer[n] = '\0';
  return n;
}

// --- Directory lookup ----------------------------------------------------

namespace {

// The longest path, in UTF-16 units, that the short form takes: MAX_PATH
// counts the terminator. The test build that looks every path up in the
// extended-length form, to show that both forms answer alike, sets it to 0.
#if defined(SIZEMOD_EXTENDED_PATHS_ALWAYS)
constexpr std::size_t kShortFormUnits = 0;
#else
constexpr std::size_t kShortFormUnits = MAX_PATH - 1;
#endif

// The longest extended-length path, terminator not counted (a UNICODE_STRING,
// which the system makes of it, holds 65,534 bytes).
constexpr std::size_t kExtendedUnits = 32766;

// The extended-length prefixes: "\\?\" goes in front of a drive path, and
// "\\?\UNC" in place of a UNC path's first "\". GetFullPathNameW writes the
// full path kPrefixRoom units into g_extended, so that either goes in front
// of it without a copy.
constexpr wchar_t kDrivePrefix[] = L"\\\\?\\";
constexpr wchar_t kUncPrefix[] = L"\\\\?\\UNC";
constexpr std::size_t kDrivePrefixUnits = sizeof kDrivePrefix / sizeof kDrivePrefix[0] - 1;
constexpr std::size_t kUncPrefixUnits = sizeof kUncPrefix / sizeof kUncPrefix[0] - 1;
constexpr std::size_t kUncGrowth = kUncPrefixUnits - 1;  // it stands for one "\"
constexpr std::size_t kPrefixRoom = kUncGrowth > kDrivePrefixUnits ? kUncGrowth : kDrivePrefixUnits;
wchar_t g_extended[kPrefixRoom + kExtendedUnits + 1];
// The path looked up, in UTF-16.
wchar_t g_lookup[kUnits];

bool is_separator(wchar_t u) {
  return u == L'\\' || u == L'/';
}

// Whether the system's own resolution can only shorten path: a drive path
// ("C:\", "C:/") and a UNC or device path (two separators). One from the
// current drive's root ("\dir\a.dat") or a drive's current directory
// ("C:a.dat") is as long as the system makes it.
bool is_fully_qualified(const wchar_t* path) {
  if (is_separator(path[0])) return is_separator(path[1]);
  return path[0] != L'\0' && path[1] == L':' && is_separator(path[2]);
}

// Whether path is written as a device path: "\\.\" or "\\?\", with either
// separator.
bool is_device_path(const wchar_t* path) {
  return is_separator(path[0]) && is_separator(path[1]) && (path[2] == L'.' || path[2] == L'?') &&
         is_separator(path[3]);
}

// Whether a full UNC path ("\\" and more, as GetFullPathNameW writes it)
// goes on past its server: "\\server\share..." does, "\\server" and
// "\\server\" do not.
bool names_a_share(const wchar_t* full) {
  const wchar_t* end = full + 2;
  while (*end != L'\0' && *end != L'\\') ++end;
  return end > full + 2 && *end == L'\\' && end[1] != L'\0';
}

// The full path (units long) with prefix in front of it, in place of its
// first `replaced` units; nullptr when that is longer than the system takes.
const wchar_t* with_prefix(wchar_t* full, std::size_t units, const wchar_t* prefix,
                           std::size_t prefix_units, std::size_t replaced) {
  const std::size_t growth = prefix_units - replaced;
  if (units + growth > kExtendedUnits) return nullptr;
  wchar_t* extended = full - growth;
  for (std::size_t i = 0; i < prefix_units; ++i) extended[i] = prefix[i];
  return extended;
}

// What a path that needs resolving is looked up as, given its full path
// (units long) from GetFullPathNameW. Two kinds name no file the extended
// form could reach, and go as they were given, so that the lookup answers
// for them as it does for a short path: a name the system makes a device
// ("NUL", "C:\dir\CON" become "\\.\NUL", "\\.\CON"), unless it was typed as
// a device path, and a server with no share ("\\server").
const wchar_t* extended_form(const wchar_t* path, wchar_t* full, std::size_t units) {
  if (is_device_path(full)) return is_device_path(path) ? full : path;
  if (units >= 2 && full[0] == L'\\' && full[1] == L'\\') {
    if (!names_a_share(full)) return path;
    return with_prefix(full, units, kUncPrefix, kUncPrefixUnits, 1);  // keeps full[1]
  }
  if (units >= 2 && full[1] == L':') {
    return with_prefix(full, units, kDrivePrefix, kDrivePrefixUnits, 0);
  }
  return full;
}

// What FindFirstFileW is handed for path (units long, terminator not
// counted): path itself while the short form takes it, else its
// extended-length form, which the system passes to the file system as it
// stands. So the path is first resolved as the short form's lookup resolves
// it ("/", ".", "..", repeated separators, trailing dots and spaces, a
// drive's current directory), by GetFullPathNameW, at any length. nullptr
// when the form is longer than the system takes.
const wchar_t* lookup_form(const wchar_t* path, std::size_t units) {
  const bool fully_qualified = is_fully_qualified(path);
  const bool short_form = units <= kShortFormUnits;
  if (fully_qualified && short_form) return path;
  wchar_t* full = g_extended + kPrefixRoom;
  const DWORD n = GetFullPathNameW(path, static_cast<DWORD>(kExtendedUnits) + 1, full, nullptr);
  if (n == 0) return path;  // the lookup then gives the short form's answer
  if (n > kExtendedUnits) return nullptr;
  if (!fully_qualified && short_form && n <= kShortFormUnits) return path;
  return extended_form(path, full, n);
}

// Whether path holds a character FindFirstFileW reads as a wildcard besides
// "*" and "?" (which the command line refuses): "<", ">" and '"', which no
// file name can hold. No byte of a multi-byte UTF-8 character is one.
bool has_search_wildcard(const char* path) {
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '<' || *p == '>' || *p == '"') return true;
  }
  return false;
}

// FindFirstFileW with the error code it leaves (0 when it finds the entry).
// The x86 program turns the redirection of system folders off around it
// alone: it holds for the thread's own file operations, and no DLL may be
// loaded meanwhile. Where turning it off fails (a Windows that redirects
// nothing), there is nothing to turn back.
HANDLE find_first(const wchar_t* lookup, WIN32_FIND_DATAW* data, DWORD* error) {
#if defined(_M_IX86) || defined(__i386__)
  void* redirection = nullptr;
  const bool unredirected = Wow64DisableWow64FsRedirection(&redirection) != FALSE;
#endif
  HANDLE search = FindFirstFileW(lookup, data);
  *error = search == INVALID_HANDLE_VALUE ? GetLastError() : 0;
#if defined(_M_IX86) || defined(__i386__)
  if (unredirected) Wow64RevertWow64FsRedirection(redirection);
#endif
  return search;
}

}  // namespace

Entry::Entry(const char* path) {
  if (has_search_wildcard(path)) {
    error_ = ERROR_INVALID_NAME;
    return;
  }
  // The path is whole UTF-8 (start() and current_directory() made it from
  // UTF-16); one that does not fit the system's 32,767 units, in the form it
  // is looked up in, is too long for any search.
  const int units = MultiByteToWideChar(CP_UTF8, 0, path, -1, g_lookup, static_cast<int>(kUnits));
  const wchar_t* lookup =
      units == 0 ? nullptr : lookup_form(g_lookup, static_cast<std::size_t>(units) - 1);
  if (lookup == nullptr) {
    error_ = ERROR_FILENAME_EXCED_RANGE;
    return;
  }
  WIN32_FIND_DATAW data;
  DWORD code = 0;
  HANDLE search = find_first(lookup, &data, &code);
  if (search == INVALID_HANDLE_VALUE) {
    error_ = static_cast<int>(code);
    return;
  }
  found_ = true;
  size_ = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  search_ = search;
}

Entry::~Entry() {
  if (found_) (void)FindClose(search_);
}

int name_too_long_error() {
  return ERROR_FILENAME_EXCED_RANGE;
}

ErrorText::ErrorText(int code, TextEncoding encoding) {
  // Inserts ("%1") are left as written: there are no arguments to fill them.
  // Language 0 is the user's language with fallback: the system tries the
  // neutral language, the thread's, the user's, the system's and US English
  // in turn. A language named (LANG_USER_DEFAULT, the user locale's) gives
  // that one alone, and no text where the display language differs.
  wchar_t* wide = nullptr;
  const DWORD units = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&wide), 0, nullptr);
  if (units == 0 || wide == nullptr) return;
  // In the stream's encoding: UTF-8 for a console; else code page 932, where
  // a character it lacks becomes "?", never a look-alike ("ü" is no "u").
  // Under ANSI code page 932 that is FormatMessageA's very text.
  const bool cp932 = encoding == TextEncoding::kCp932;
  const UINT page = cp932 ? 932 : CP_UTF8;
  const DWORD flags = cp932 ? WC_NO_BEST_FIT_CHARS : 0;
  const char* fallback = cp932 ? "?" : nullptr;
  const int n = static_cast<int>(units);
  const int bytes = WideCharToMultiByte(page, flags, wide, n, nullptr, 0, fallback, nullptr);
  char* converted = bytes > 0
                        ? static_cast<char*>(LocalAlloc(LMEM_FIXED, static_cast<SIZE_T>(bytes) + 1))
                        : nullptr;
  if (converted != nullptr &&
      WideCharToMultiByte(page, flags, wide, n, converted, bytes, fallback, nullptr) != bytes) {
    (void)LocalFree(converted);
    converted = nullptr;
  }
  (void)LocalFree(wide);
  if (converted == nullptr) return;
  converted[bytes] = '\0';
  text_ = converted;
  allocation_ = converted;
}

ErrorText::~ErrorText() {
  if (allocation_ != nullptr) (void)LocalFree(allocation_);
}

}  // namespace platform
