// The platform layer for POSIX systems.
//
// Divisions, in the order of platform.h: process, error stream, current
// directory, directory lookup.
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <libintl.h>
#include <locale.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform.h"

namespace platform {
namespace {

// Room for a code set's name as fold_codeset leaves it: the longest name it
// is compared with ("windows31j") and its terminator, with some to spare.
constexpr std::size_t kFoldedCodesetSize = 16;

// A code set's name with case, "-" and "_" ignored, into folded; false when
// it is longer than any name it is compared with. It ends at its terminator
// or at end.
bool fold_codeset(const char* name, const char* end, char (&folded)[kFoldedCodesetSize]) {
  std::size_t n = 0;
  for (const char* p = name; *p != '\0' && p != end; ++p) {
    char c = *p;
    if (c == '-' || c == '_') continue;
    if (n == sizeof folded - 1) return false;
    folded[n++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  folded[n] = '\0';
  return true;
}

// The encoding a code set's name gives the error stream, into *encoding;
// false when the name is none the tool knows.
bool encoding_of(const char* name, const char* end, TextEncoding* encoding) {
  char folded[kFoldedCodesetSize];
  if (!fold_codeset(name, end, folded)) return false;
  struct Known {
    const char* name;
    TextEncoding encoding;
  };
  constexpr Known kKnown[] = {
      {"utf8", TextEncoding::kUtf8},        {"sjis", TextEncoding::kCp932},
      {"shiftjis", TextEncoding::kCp932},   {"cp932", TextEncoding::kCp932},
      {"windows31j", TextEncoding::kCp932}, {"eucjp", TextEncoding::kEucJp},
      {"ujis", TextEncoding::kEucJp},
  };
  for (const Known& known : kKnown) {
    if (strcmp(folded, known.name) == 0) {
      *encoding = known.encoding;
      return true;
    }
  }
  return false;
}

// The locale name that the environment gives a category: the first of
// variables that is set and not empty, as POSIX orders them; nullptr for
// none, the C locale.
const char* locale_name(const char* const (&variables)[3]) {
  for (const char* variable : variables) {
    const char* name = getenv(variable);
    if (name != nullptr && *name != '\0') return name;
  }
  return nullptr;
}
constexpr const char* kCtypeVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
constexpr const char* kMessagesVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

// Where the C library finds the system's converter list, which it reads
// (once a run) for the names of code sets: whether the code set a locale's
// name, or the alias it stands for, spells ("eucJP") is the one the
// locale's data names ("EUC-JP"). A static program looks only in the
// folder of the system it was built on (SIZEMOD_LIBC_GCONV, as its C
// library names it: /usr/lib/TRIPLET/gconv on Debian); where that holds a
// list, it is the system's, and nothing is named. Other systems keep the
// list in /usr/lib64/gconv (Fedora, RHEL) or /usr/lib/gconv (Arch), where
// it is named to the C library in the variable it reads, which the C
// library reads before its own folder. Reading the list loads nothing: a
// module is loaded only to convert a message, and the system's catalogues
// need none (see messages_locale). Called before anything can read the
// list; where none of these folders holds one, only the C library's own
// few names are known, and a locale whose name spells its code set
// otherwise than its data is refused, as a locale that is not installed.
void name_the_systems_converter_list() {
  static bool named = false;
  if (named) return;
  named = true;
#ifdef SIZEMOD_LIBC_GCONV
  if (access(SIZEMOD_LIBC_GCONV "/gconv-modules", R_OK) == 0) return;
#endif
  static char settings[][sizeof "GCONV_PATH=/usr/lib64/gconv"] = {
      "GCONV_PATH=/usr/lib64/gconv",
      "GCONV_PATH=/usr/lib/gconv",
  };
  constexpr std::size_t kName = sizeof "GCONV_PATH=" - 1;
  char list[sizeof settings[0] + sizeof "/gconv-modules"];
  for (char* setting : settings) {
    const std::size_t folder = strlen(setting + kName);
    memcpy(list, setting + kName, folder);
    memcpy(list + folder, "/gconv-modules", sizeof "/gconv-modules");
    if (access(list, R_OK) == 0) {
      (void)putenv(setting);
      return;
    }
  }
}

// The code set the system gives the locale for character types that the
// environment selects, as an encoding; false when the system has no such
// locale (not installed, or data this program's C library cannot read).
bool system_encoding(TextEncoding* encoding) {
  name_the_systems_converter_list();
  locale_t ctype = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (ctype == static_cast<locale_t>(0)) return false;
  // Asked through the thread's locale: in a static program nl_langinfo_l()
  // answers with the C locale's code set whatever it is given.
  locale_t previous = uselocale(ctype);
  if (!encoding_of(nl_langinfo(CODESET), nullptr, encoding)) *encoding = TextEncoding::kUtf8;
  uselocale(previous);
  freelocale(ctype);
  return true;
}

}  // namespace

// --- Process -------------------------------------------------------------

Arguments start(int argc, char** argv) {
  // GCONV_PATH names a list of converter modules for the C library to load
  // and run when it converts text, which it reads from the environment when
  // it first needs a converter (for a message catalogue in another code set
  // than the one asked, en_GB's US-ASCII among the system's own). A static
  // program that loads one takes in the system's shared C library beside
  // its own. The C library ignores the variable itself in a privileged
  // program for the same reason; the tool starts no other program, so it
  // goes for the whole run, before anything can read it, and the only list
  // read is the system's.
  (void)unsetenv("GCONV_PATH");
  // A reader that has gone away (SIGPIPE) or a file-size limit on the error
  // file (SIGXFSZ) must not end the run: ignored, each makes the write fail
  // (EPIPE, EFBIG), and the exit code is still the answer, whether or not
  // anyone reads the text.
  (void)signal(SIGPIPE, SIG_IGN);
  (void)signal(SIGXFSZ, SIG_IGN);
  const char* const* vector = argv;
  return Arguments{argc, std::span<const char* const>(vector, static_cast<std::size_t>(argc))};
}

// --- Error stream --------------------------------------------------------

TextEncoding error_stream_encoding() {
  const char* name = locale_name(kCtypeVariables);
  if (name == nullptr || strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0) {
    return TextEncoding::kUtf8;
  }
  // language[_territory][.codeset][@modifier]: the code set ends at the "@",
  // and a "." after it is the modifier's own. A code set the name says is
  // taken at its word, so that the common names load nothing.
  const char* modifier = strchr(name, '@');
  const char* dot = strchr(name, '.');
  TextEncoding encoding = TextEncoding::kUtf8;
  if (dot != nullptr && (modifier == nullptr || dot < modifier) &&
      encoding_of(dot + 1, modifier, &encoding)) {
    return encoding;
  }
  // No code set in the name, or one the name alone cannot settle (an alias
  // such as "japanese" or "japanese.euc"): the system's own answer.
  if (!system_encoding(&encoding)) return TextEncoding::kUtf8;
  return encoding;
}

bool write_error(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(STDERR_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// --- Current directory ---------------------------------------------------

namespace {

// The current directory's name into buffer, as the kernel gives it; false
// with errno set when it gives none. On Linux the kernel is asked itself:
// the C library's getcwd() also fails with ENOENT for a directory that is
// there but unreachable from the process's root (outside a chroot, on a
// file system unmounted since), where the kernel answers with a name that
// does not begin with "/" ("(unreachable)/...").
bool system_current_directory(char* buffer, std::size_t size) {
#if defined(__linux__) && defined(SYS_getcwd)
  return syscall(SYS_getcwd, buffer, size) > 0;
#else
  return getcwd(buffer, size) != nullptr;
#endif
}

}  // namespace

std::size_t current_directory(char* buffer, std::size_t size) {
  if (size < 2) return 0;
  // The system fails with ENOENT exactly when the directory has been
  // removed, whatever link count its file system shows for it (overlayfs
  // keeps 2 on a directory of its lower layer). Every other failure (a name
  // too long for the buffer or for the system, a parent that cannot be
  // read) and a name from outside the root leave a directory to look from:
  // a relative name is looked up from it, never through its name, and the
  // lookup gives its own error (EACCES where it cannot be searched).
  if (system_current_directory(buffer, size)) {
    if (buffer[0] == '/') return strlen(buffer);
  } else if (errno == ENOENT) {
    return 0;
  }
  buffer[0] = '.';
  buffer[1] = '\0';
  return 1;
}

// --- Directory lookup ----------------------------------------------------

Entry::Entry(const char* path) {
  // Windows' directory search finds nothing for a name ending in a
  // separator; stat() would answer for the directory.
  const std::size_t length = strlen(path);
  if (length > 0 && path[length - 1] == '/') {
    error_ = ENOENT;
    return;
  }
  struct stat st;
  if (fstatat(AT_FDCWD, path, &st, 0) != 0) {
    error_ = errno;
    return;
  }
  // A directory's entry carries no size on Windows, where the tool answers 0;
  // what st_size says of one depends on the file system.
  found_ = true;
  size_ = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
}

Entry::~Entry() = default;

int name_too_long_error() {
  return ENAMETOOLONG;
}

namespace {

// The user's locale for messages, where its texts can go to the stream as
// they are: the stream takes UTF-8, the locale is a UTF-8 one, and no
// catalogue is named by a path (LANGUAGE=../../x, LC_MESSAGES=/x), which may
// be in any code set. Else none, (locale_t)0: the C library would convert a
// translation in any other code set by a module it loads at run time, and a
// static program must load nothing. A locale object of its own, not
// setlocale(): a static program carries only the locale categories it
// names, and setlocale() would quietly leave LC_MESSAGES at "C".
locale_t messages_locale(TextEncoding encoding) {
  name_the_systems_converter_list();
  const char* language = getenv("LANGUAGE");
  const char* messages = locale_name(kMessagesVariables);
  if (encoding != TextEncoding::kUtf8 || (language != nullptr && strchr(language, '/')) ||
      (messages != nullptr && strchr(messages, '/'))) {
    return static_cast<locale_t>(0);
  }
  locale_t user = newlocale(LC_CTYPE_MASK | LC_MESSAGES_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return user;
  // Asked through the thread's locale: in a static program nl_langinfo_l()
  // answers with the C locale's code set whatever it is given.
  locale_t previous = uselocale(user);
  const bool utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  uselocale(previous);
  // The C library converts a catalogue's text to the code set it is told for
  // its own messages, else to the one OUTPUT_CHARSET names, else to the
  // locale's. Told UTF-8, it finds one code set on both sides of a UTF-8
  // catalogue and converts nothing, and OUTPUT_CHARSET changes nothing. Of
  // the system's catalogues all but en_GB's are UTF-8; that one is US-ASCII,
  // whose bytes are UTF-8 as they stand, and the C library takes it to UTF-8
  // by a step built into it, byte for byte (a module would run only where
  // the converter list names one for it, and the list is the system's:
  // start()). A text it cannot convert it does not give: the English one.
  // Where it cannot be told UTF-8, the English text.
  if (utf8 && bind_textdomain_codeset("libc", "UTF-8") != nullptr) return user;
  freelocale(user);
  return static_cast<locale_t>(0);
}

}  // namespace

ErrorText::ErrorText(int code, TextEncoding encoding) {
  // Only the failure path pays for the messages' locale. Without one the
  // text is the C locale's English: the tool never calls setlocale().
  locale_t user = messages_locale(encoding);
  if (user == static_cast<locale_t>(0)) {
    text_ = strerror(code);
    return;
  }
  text_ = strerror_l(code, user);
  allocation_ = user;
}

ErrorText::~ErrorText() {
  if (allocation_ != nullptr) freelocale(static_cast<locale_t>(allocation_));
}

}  // namespace platform
