// The platform layer for POSIX systems.
//
// Divisions, in the order of platform.h: process, error stream, text,
// current directory, directory lookup.
#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"

namespace platform {
namespace {

// Which bytes open a double-byte character in the user's code page; found on
// first use, since reading the locale costs more than the rest of a run.
enum LeadBytes : signed char { kUnknown = -1, kNone, kShiftJis, kEastAsian };
LeadBytes g_lead_bytes = kUnknown;

// Compares a codeset name ignoring case, "-" and "_".
bool same_codeset(const char* name, const char* canonical) {
  for (;;) {
    while (*name == '-' || *name == '_') ++name;
    char c = *name >= 'a' && *name <= 'z' ? static_cast<char>(*name - 'a' + 'A') : *name;
    if (c != *canonical) return false;
    if (c == '\0') return true;
    ++name;
    ++canonical;
  }
}

LeadBytes lead_bytes_of_locale() {
  if (setlocale(LC_CTYPE, "") == nullptr) return kNone;
  const char* codeset = nl_langinfo(CODESET);
  static constexpr const char* kShiftJisNames[] = {"SHIFTJIS",   "SJIS",    "CP932",
                                                   "WINDOWS31J", "MSKANJI", "IBM943"};
  static constexpr const char* kEastAsianNames[] = {"GBK",       "CP936", "GB18030", "BIG5",
                                                    "BIG5HKSCS", "CP950", "CP949",   "UHC"};
  for (const char* name : kShiftJisNames) {
    if (same_codeset(codeset, name)) return kShiftJis;
  }
  for (const char* name : kEastAsianNames) {
    if (same_codeset(codeset, name)) return kEastAsian;
  }
  return kNone;
}

}  // namespace

// --- Process -------------------------------------------------------------

Arguments arguments(int argc, char** argv) {
  return Arguments{argc, argv};
}

// --- Error stream --------------------------------------------------------

void write_error(const char* data, std::size_t size) {
  // A reader that has gone away must not end the run: the exit code is the
  // answer, whether or not anyone reads the text.
  static bool sigpipe_ignored = false;
  if (!sigpipe_ignored) {
    signal(SIGPIPE, SIG_IGN);
    sigpipe_ignored = true;
  }
  while (size > 0) {
    ssize_t n = write(STDERR_FILENO, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// --- Text ----------------------------------------------------------------

bool is_lead_byte(unsigned char b) {
  if (g_lead_bytes == kUnknown) g_lead_bytes = lead_bytes_of_locale();
  switch (g_lead_bytes) {
    case kShiftJis:
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case kEastAsian:
      return b >= 0x81 && b <= 0xFE;
    default:
      return false;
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
  // The C library's text in the user's language and its encoding.
  setlocale(LC_CTYPE, "");
  setlocale(LC_MESSAGES, "");
  return ErrorText{strerror(code), nullptr};
}

void release_error_text(ErrorText) {}

}  // namespace platform
