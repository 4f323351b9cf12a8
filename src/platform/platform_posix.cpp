// The platform layer for POSIX systems.
//
// Divisions, in the order of platform.h: process, error stream, current
// directory, directory lookup.
#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"

namespace platform {
namespace {

// Whether a code set's name is one of Shift_JIS's, with case, "-" and "_"
// ignored; it ends at its terminator or at end.
bool is_shift_jis(const char* name, const char* end = nullptr) {
  char folded[16];
  std::size_t n = 0;
  for (const char* p = name; *p != '\0' && p != end; ++p) {
    char c = *p;
    if (c == '-' || c == '_') continue;
    if (n == sizeof folded - 1) return false;
    folded[n++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  folded[n] = '\0';
  constexpr const char* kNames[] = {"sjis", "shiftjis", "cp932", "windows31j"};
  for (const char* known : kNames) {
    if (strcmp(folded, known) == 0) return true;
  }
  return false;
}

bool is_utf8(const char* name) {
  return strcmp(name, "UTF-8") == 0;
}

}  // namespace

// --- Process -------------------------------------------------------------

Arguments start(int argc, char** argv) {
  // A reader that has gone away (SIGPIPE) or a file-size limit on the error
  // file (SIGXFSZ) must not end the run: ignored, each makes the write fail
  // (EPIPE, EFBIG), and the exit code is still the answer, whether or not
  // anyone reads the text.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  return Arguments{argc, argv};
}

// --- Error stream --------------------------------------------------------

TextEncoding error_stream_encoding() {
  // The locale's name only, as POSIX orders the variables; its code set is
  // what follows the ".", up to any "@".
  const char* name = nullptr;
  constexpr const char* kVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* variable : kVariables) {
    name = getenv(variable);
    if (name != nullptr && *name != '\0') break;
    name = nullptr;
  }
  const char* codeset = name != nullptr ? strchr(name, '.') : nullptr;
  if (codeset == nullptr) return TextEncoding::kUtf8;
  return is_shift_jis(codeset + 1, strchr(codeset, '@')) ? TextEncoding::kCp932 : TextEncoding::kUtf8;
}

void write_error(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(STDERR_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// --- Current directory ---------------------------------------------------

std::size_t current_directory(char* buffer, std::size_t size) {
  // ERANGE (too long for size bytes) and a directory removed under the
  // process are both a directory that cannot be had.
  if (getcwd(buffer, size) == nullptr) return 0;
  return strlen(buffer);
}

// --- Directory lookup ----------------------------------------------------

bool find_entry(const char* path, Entry* entry, int* error) {
  // Windows' directory search finds nothing for a name ending in a
  // separator; stat() would answer for the directory (an empty file
  // argument is the current directory and a separator).
  std::size_t length = strlen(path);
  if (length > 0 && path[length - 1] == '/') {
    *error = ENOENT;
    return false;
  }
  struct stat st;
  if (stat(path, &st) != 0) {
    *error = errno;
    return false;
  }
  // A directory's entry carries no size on Windows, where the tool answers 0;
  // what st_size says of one depends on the file system.
  entry->size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  entry->search = nullptr;
  return true;
}

void end_find(Entry*) {}

int name_too_long_error() {
  return ENAMETOOLONG;
}

ErrorText error_text(int code, TextEncoding encoding) {
  // The C library's text in the user's language, when the user's locale
  // writes it in the stream's encoding; else the C locale's English (the
  // tool never calls setlocale, so strerror() gives that). Only the failure
  // path pays for reading the locale. A locale object of its own, not
  // setlocale(): a static program carries only the locale categories it
  // names, and setlocale() would quietly leave LC_MESSAGES at "C".
  locale_t user = newlocale(LC_CTYPE_MASK | LC_MESSAGES_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return ErrorText{strerror(code), nullptr};
  // The code set asked through the thread's locale: in a static program
  // nl_langinfo_l() answers with the C locale's code set whatever it is given.
  locale_t previous = uselocale(user);
  const char* codeset = nl_langinfo(CODESET);
  const bool written = encoding == TextEncoding::kCp932 ? is_shift_jis(codeset) : is_utf8(codeset);
  uselocale(previous);
  if (!written) {
    freelocale(user);
    return ErrorText{strerror(code), nullptr};
  }
  return ErrorText{strerror_l(code, user), user};
}

void release_error_text(ErrorText text) {
  if (text.allocation != nullptr) freelocale(static_cast<locale_t>(text.allocation));
}

}  // namespace platform
