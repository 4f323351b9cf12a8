// The platform layer for POSIX systems.
//
// Divisions, in the order of platform.h: process, error stream, current
// directory, directory lookup.
#include <errno.h>
#include <locale.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"

namespace platform {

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
  if (getcwd(buffer, size) == nullptr) return 0;
  return strlen(buffer);
}

// --- Directory lookup ----------------------------------------------------

bool find_entry(const char* path, Entry* entry, int* error) {
  struct stat st;
  if (stat(path, &st) != 0) {
    *error = errno;
    return false;
  }
  entry->size = static_cast<std::uint64_t>(st.st_size);
  entry->search = nullptr;
  return true;
}

void end_find(Entry*) {}

int name_too_long_error() {
  return ENAMETOOLONG;
}

ErrorText error_text(int code) {
  // The C library's text in the user's language and its encoding. Only the
  // failure path pays for reading the locale. A locale object of its own,
  // not setlocale(): a static program carries only the locale categories it
  // names, and setlocale() would quietly leave LC_MESSAGES at "C".
  locale_t user = newlocale(LC_CTYPE_MASK | LC_MESSAGES_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return ErrorText{strerror(code), nullptr};
  return ErrorText{strerror_l(code, user), user};
}

void release_error_text(ErrorText text) {
  if (text.allocation != nullptr) freelocale(static_cast<locale_t>(text.allocation));
}

}  // namespace platform
