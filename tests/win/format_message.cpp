// format_message CODE: writes the system's text for an error code, as
// FormatMessageA gives it in the user's language with the system's fallback
// (language 0: neutral, the thread's, the user's, the system's, US English),
// to standard output unchanged; nothing when there is none.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  DWORD code = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  char* text = nullptr;
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  if (n == 0) return 1;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, n, &written, nullptr);
  LocalFree(text);
  return 0;
}
