// The tool's one seam with the operating system: the core reaches the
// system only through the functions and types declared here.
//
// platform_posix.cpp and platform_win32.cpp each define all of them, in this
// order, and CMake builds exactly one into the program; the unit tests link a
// fake in its place. Nothing outside this folder includes a system header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// The longest path the tool holds, terminator included. Windows takes 32,767
// UTF-16 units, and a unit takes at most three bytes of UTF-8 (a surrogate
// pair, two units, takes four).
#if defined(_WIN32)
inline constexpr std::size_t kMaxPath = 3 * 32767 + 1;
#else
inline constexpr std::size_t kMaxPath = 4096;  // PATH_MAX
#endif

// How the system's paths are spelt, as far as the command line needs it.
struct PathRules {
  char separator;
  // A relative name is looked up behind the current directory, joined by the
  // tool (Windows: the path the tool has always searched, "C:a.dat"
  // included); else as it stands, resolved by the system from the process's
  // current directory (POSIX, where a joined string can lead elsewhere: a
  // directory mounted over since, a parent the user may not search, a sum
  // past PATH_MAX).
  bool joins_current_directory;
  // "\" and a drive ("C:") root a name as "/" does (Windows); on POSIX "\c"
  // and "C:b" are names in the current directory.
  bool drives_and_backslashes_root;
};
inline constexpr PathRules kWindowsPathRules{'\\', true, true};
inline constexpr PathRules kPosixPathRules{'/', false, false};
#if defined(_WIN32)
inline constexpr PathRules kPathRules = kWindowsPathRules;
#else
inline constexpr PathRules kPathRules = kPosixPathRules;
#endif

// --- Process -------------------------------------------------------------

// The command line: count arguments, program name first, of which stored
// holds the first ones. The Windows program keeps kStoredArguments; POSIX
// hands over main's vector whole.
inline constexpr std::size_t kStoredArguments = 5;
struct Arguments {
  int count;
  std::span<const char* const> stored;
};

// Sets the process up for the run; main calls it once, before anything else.
// On POSIX no signal that a write can raise (a reader gone, a file-size
// limit met) ends the process: the write fails instead. The Windows program
// splits the process's own command line, in UTF-8, so that quoting follows
// the tool's rules and nothing expands wildcards.
Arguments start(int argc, char** argv);

// --- Error stream --------------------------------------------------------

// The encoding the texts take on the error stream, with its line end.
enum class TextEncoding : unsigned char {
  kCp932,     // code page 932, every LF as CR LF: the Windows program's bytes
  kUtf8,      // UTF-8, LF as it stands: a POSIX terminal, less, grep
  kUtf8Crlf,  // UTF-8, every LF as CR LF: what a Windows console is given
  kEucJp,     // EUC-JP, LF as it stands: a POSIX terminal in EUC-JP
};

// The encoding of the error stream, decided once for the run: the one a
// person reading it there reads. On Windows kUtf8Crlf for a console, else
// kCp932. On POSIX the code set of the locale for character types: the
// first of LC_ALL, LC_CTYPE and LANG that is set and not empty names it.
// Where its name says UTF-8 or a code set named below
// (language[_territory][.codeset][@modifier]), and for no name, "C" and
// "POSIX", the name decides and nothing is loaded; otherwise the system is
// asked, through its converter list's names for code sets where it keeps
// the list in the C library's own folder (/usr/lib/TRIPLET/gconv on
// Debian), or else in /usr/lib64/gconv or /usr/lib/gconv, and without them
// elsewhere, which refuses a locale whose
// name spells its code set otherwise than its data. Shift_JIS code sets
// (SJIS, Shift_JIS, CP932, Windows-31J; case, "-" and "_" ignored) give
// kCp932, EUC-JP ones (eucJP, ujis) kEucJp, anything else, and no such
// locale, kUtf8.
TextEncoding error_stream_encoding();

// Writes bytes to the standard error output at once, unchanged, continuing
// short and interrupted writes. Returns false when a write fails or takes
// nothing; that ends the writing and is not reported. A Windows console is
// given the characters that kUtf8Crlf's bytes spell, a character split
// between two calls whole with the second.
bool write_error(const char* data, std::size_t size);

// --- Current directory ---------------------------------------------------

// Writes the current directory and a terminator into buffer (size at most
// kMaxPath) and returns its length; 0 when there is none to look from. On
// Windows the name is UTF-8, and 0 also when it does not fit or is not whole
// UTF-16. On POSIX, where it is not joined, 0 only where the system says
// the directory has been removed (ENOENT); one that exists but whose name
// the system cannot give (too long, outside the root, unmounted since, under
// a folder that cannot be read) is written as ".".
std::size_t current_directory(char* buffer, std::size_t size);

// --- Directory lookup ----------------------------------------------------

// The directory entry a path names, looked up when made; the file itself is
// never opened. A search the platform keeps open for it ends with it, and a
// failure to end it is not reported.
//
// path is NUL-terminated, UTF-8 on Windows; a relative one is looked up from
// the process's current directory. As on Windows, a path that ends in a
// separator names no file, and a directory's size is 0. Only the entry path
// spells is answered for: on Windows, whose search reads "<", ">" and '"' as
// wildcards, a path holding one fails as an invalid name.
class Entry {
 public:
  explicit Entry(const char* path);
  ~Entry();
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  bool found() const { return found_; }
  std::uint64_t size() const { return size_; }  // when found
  int error() const { return error_; }          // the platform's own code, when not found

 private:
  bool found_ = false;
  int error_ = 0;
  std::uint64_t size_ = 0;
  [[maybe_unused]] void* search_ = nullptr;  // the platform's open search; POSIX keeps none
};

// The platform's error code for a path longer than kMaxPath.
int name_too_long_error();

// The platform's own text for an error code, fetched when made and released
// with it; "" when the platform has none. It is in the user's language where
// that can be had in the stream's encoding, so that the stream keeps one
// encoding: else POSIX gives the C locale's English, and Windows code page
// 932 with "?" for each character it lacks. On POSIX the user's language
// comes only from a UTF-8 locale and the system's own catalogues: any other
// code set, or a catalogue named by a path, would have the C library load a
// converter module, which a static program must not; the C library is told
// UTF-8 for its texts, whatever OUTPUT_CHARSET asks, and reads only the
// system's converter list, never one GCONV_PATH names.
class ErrorText {
 public:
  ErrorText(int code, TextEncoding encoding);
  ~ErrorText();
  ErrorText(const ErrorText&) = delete;
  ErrorText& operator=(const ErrorText&) = delete;

  const char* text() const { return text_; }

 private:
  const char* text_ = "";
  void* allocation_ = nullptr;  // what the destructor gives back, if anything
};

}  // namespace platform
