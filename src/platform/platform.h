// The tool's one seam with the operating system.
//
// platform_posix.cpp and platform_win32.cpp each implement every function
// below, in the same order; CMake builds exactly one of them. Nothing outside
// this folder includes a system header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
// The longest path the system can take is 32,767 UTF-16 units; the tool
// holds paths in UTF-8, where a unit takes at most three bytes (a surrogate
// pair, two units, takes four). A buffer of kMaxPath bytes holds any such
// path and its terminator; find_entry refuses what does not fit the
// system's limit.
inline constexpr std::size_t kMaxPath = 3 * 32767 + 1;
#else
inline constexpr char kPathSeparator = '/';
inline constexpr std::size_t kMaxPath = 4096;  // PATH_MAX, terminator included
#endif

// Whether a relative name is looked up as the current directory, one
// separator and the name, joined by the tool (Windows, where that is the
// path the tool has always searched, "C:a.dat" included), or as the name
// itself, which the system resolves from the process's current directory
// (POSIX, where the joined string can lead elsewhere: a directory mounted
// over since, a parent the user may not search, a sum past PATH_MAX). Either
// way the current directory is read first, and a run that cannot have it
// ends with the current-directory error.
#if defined(_WIN32)
inline constexpr bool kJoinsCurrentDirectory = true;
#else
inline constexpr bool kJoinsCurrentDirectory = false;
#endif

// Which names are rooted, naming their file with no current directory: on
// Windows one that begins with "\" or "/", or with a drive ("C:"); on POSIX
// only one that begins with "/", as the system reads it ("\c" and "C:b" are
// names in the current directory there).
#if defined(_WIN32)
inline constexpr bool kDrivesAndBackslashesRoot = true;
#else
inline constexpr bool kDrivesAndBackslashesRoot = false;
#endif

// --- Process -------------------------------------------------------------

// Sets the process up for the run and returns the argument vector, program
// name first; main calls it once, before anything else. On POSIX no signal
// that a write can raise (a reader gone, a file-size limit met) ends the
// process: the write fails instead. POSIX hands over main's own vector; the
// Windows program splits the process's command line itself, in UTF-8, so
// that quoting follows the tool's rules and nothing expands wildcards. Only the first
// kStoredArguments entries of vector are filled; count is the true number.
// The command line reads none of them when there are more than it takes
// (command_line.cpp checks that the program name and all those fit).
inline constexpr int kStoredArguments = 5;
struct Arguments {
  int count;
  const char* const* vector;
};
Arguments start(int argc, char** argv);

// --- Error stream --------------------------------------------------------

// The encoding the texts take on the error stream, the one a person there
// reads, with its line end.
enum class TextEncoding : unsigned char {
  kCp932,     // code page 932, every LF as CR LF: the Windows program's bytes
  kUtf8,      // UTF-8, LF as it stands: a POSIX terminal, less, grep
  kUtf8Crlf,  // UTF-8, every LF as CR LF: what a Windows console is given
  kEucJp,     // EUC-JP, LF as it stands: a POSIX terminal in EUC-JP
};

// Which encoding the error stream takes, decided once for the run. On POSIX
// it follows the code set of the locale for character types, which the
// first of LC_ALL, LC_CTYPE and LANG that is set and not empty names. With
// case, "-" and "_" ignored, a Shift_JIS code set (SJIS, Shift_JIS, CP932,
// Windows-31J) gives kCp932, the Windows program's very bytes; an EUC-JP one
// (eucJP, EUC-JP, ujis) kEucJp; anything else kUtf8. Where the name says one
// of those code sets or UTF-8 (after a "." and before any "@":
// language[_territory][.codeset][@modifier]; a "." after the "@" is part of
// the modifier), and for no name, "C" and "POSIX", the name decides and
// nothing is loaded. Otherwise (no code set in the name, an alias such as
// "japanese", a code set not listed here) the system is asked for the code
// set of the locale it selects: its aliases, that locale's character data
// and the converters' index are read, and no converter is loaded. Where the
// system has no such locale, kUtf8. On Windows a console gives
// kUtf8Crlf, and anything else (a file, a pipe, NUL) kCp932.
TextEncoding error_stream_encoding();

// Writes bytes to the standard error output at once, unchanged: on POSIX
// and to a Windows file or pipe in one system write where the system takes
// them so (a Windows console is given them in pieces of whole characters).
// Continues short and interrupted
// writes; a failed write, or one that takes no byte, ends the writing and
// returns false: it is not reported and never ends the process. On a
// Windows console the bytes are the UTF-8 of kUtf8Crlf, and are written as
// the characters they spell; a character split between two calls is written
// whole with the second.
bool write_error(const char* data, std::size_t size);

// --- Current directory ---------------------------------------------------

// Writes the current directory and a terminator into buffer (size at most
// kMaxPath) and returns its length; returns 0 when there is none to be had.
// On Windows the name is UTF-8, and 0 includes a directory
// that does not fit in size bytes and one whose name is not whole UTF-16 (an
// unpaired surrogate), which no UTF-8 can spell. On POSIX, where the name is
// not joined, 0 means that there is no current directory to look from: the
// system says it has been removed (ENOENT). One whose name the system cannot
// give (too long, outside the process's root, on a file system unmounted
// since, under a folder that cannot be read) is written as ".".
std::size_t current_directory(char* buffer, std::size_t size);

// --- Directory lookup ----------------------------------------------------

// One directory entry, looked up by name; the file itself is never opened.
struct Entry {
  std::uint64_t size;
  void* search;  // the platform's open search, if it keeps one
};

// Looks up path (NUL-terminated; UTF-8 on Windows), a relative one from the
// process's current directory. On failure returns false
// with the platform's own error code in *error. As on Windows, a path that
// ends in a separator names no file (it fails as not found), and a
// directory's size is 0. Only the entry that path spells is ever answered
// for: on Windows, where the directory search reads "<", ">" and '"' as
// wildcards, a path holding one fails as an invalid name, and one longer
// than the system takes as the name-too-long error.
bool find_entry(const char* path, Entry* entry, int* error);

// Ends the search find_entry began. A failure here is not reported.
void end_find(Entry* entry);

// The platform's error code for a path longer than kMaxPath.
int name_too_long_error();

// The platform's own text for an error code, in the user's language, as the
// platform gives it, in the stream's encoding, so that the stream keeps one
// encoding: where the user's language cannot be had in that encoding, POSIX
// gives the C locale's English text, and Windows the user's text in code
// page 932 with "?" for each character that code page lacks. On POSIX the
// user's language comes only in UTF-8, from a UTF-8 locale, and only from
// the system's own catalogues: any other code set would need the C library
// to load a converter module at run time, which a static program must not
// (it would load the system's C library beside its own), so the C library
// is told UTF-8 for its texts, whatever OUTPUT_CHARSET asks; and a catalogue
// that LANGUAGE or the locale for messages names by a path (a value that
// holds a "/") may be in any code set, so it gives the English text too.
// text is "" when the platform has none.
struct ErrorText {
  const char* text;
  void* allocation;  // what release_error_text gives back, if anything
};
ErrorText error_text(int code, TextEncoding encoding);
void release_error_text(ErrorText text);

}  // namespace platform
