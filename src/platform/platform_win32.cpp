// The platform layer for Windows (Win32, ANSI code page).
//
// Divisions, in the order of platform.h: process, error stream, text,
// current directory, directory lookup.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "arg_split.h"
#include "platform.h"

namespace platform {
namespace {

// The command line is at most 32,767 UTF-16 units, so at most twice that in
// ANSI bytes; the split needs its length plus one byte per stored argument.
constexpr std::size_t kCommandLineBytes = 65536;
char g_argument_bytes[kCommandLineBytes + kStoredArguments];
const char* g_argument_vector[kStoredArguments];

}  // namespace

// --- Process -------------------------------------------------------------

Arguments arguments(int, char**) {
  // The C runtime's argv follows other quoting rules and may expand
  // wildcards; the tool reads the command line itself.
  const char* line = GetCommandLineA();
  if (line == nullptr) line = "";
  std::size_t length = static_cast<std::size_t>(lstrlenA(line));
  if (length > kCommandLineBytes) length = kCommandLineBytes;
  g_argument_vector[0] = "";
  int count = sizemod::split_arguments(std::string_view(line, length), is_lead_byte,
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

// --- Text ----------------------------------------------------------------

bool is_lead_byte(unsigned char b) {
  return IsDBCSLeadByte(b) != 0;
}

// --- Current directory ---------------------------------------------------

std::size_t current_directory(char* buffer, std::size_t size) {
  DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
  // A directory that does not fit gives the size it needs and leaves the
  // buffer unwritten.
  if (n == 0 || n >= size) return 0;
  return n;
}

// --- Directory lookup ----------------------------------------------------

bool find_entry(const char* path, Entry* entry, int* error) {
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

ErrorText error_text(int code) {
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
