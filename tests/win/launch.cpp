// Starts the tool with an exact command line, with this program's standard
// handles, and exits with its exit code (wine itself would quote its
// arguments anew):
//   launch TOOL.exe FILE               FILE's bytes as the ANSI command line
//                                      (CreateProcessA)
//   launch --wide TOOL.exe FILE [CWD]  FILE read as UTF-8, as the UTF-16
//                                      command line (CreateProcessW), in CWD
//   launch --utf16 TOOL.exe FILE       FILE's bytes as the UTF-16LE command
//                                      line as they stand, unpaired
//                                      surrogates too (CreateProcessW)
// clang-format off
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>  // after windows.h, which it needs
// clang-format on

#include <cstdio>

namespace {

char g_bytes[200000];
wchar_t g_wide[100000];

bool read_bytes(const wchar_t* path, std::size_t* size) {
  std::FILE* f = _wfopen(path, L"rb");
  if (f == nullptr) return false;
  *size = std::fread(g_bytes, 1, sizeof g_bytes - 1, f);
  std::fclose(f);
  g_bytes[*size] = '\0';
  return true;
}

// Start-up information that hands the child this program's standard handles.
template <class StartupInfo>
StartupInfo inherited_handles() {
  StartupInfo startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  return startup;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return 120;
  const bool utf16 = argc >= 2 && lstrcmpW(argv[1], L"--utf16") == 0;
  const bool wide = utf16 || (argc >= 2 && lstrcmpW(argv[1], L"--wide") == 0);
  const int first = wide ? 2 : 1;
  if (argc != first + 2 && !(wide && argc == first + 3)) return 120;
  std::size_t size = 0;
  if (!read_bytes(argv[first + 1], &size)) return 121;
  PROCESS_INFORMATION process{};
  BOOL started;
  if (wide) {
    int n = 0;
    if (utf16) {
      n = static_cast<int>(size / 2);
      for (int i = 0; i < n; ++i) {
        g_wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(g_bytes[2 * i]) |
                                         static_cast<unsigned char>(g_bytes[2 * i + 1]) << 8);
      }
    } else {
      n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, g_bytes, static_cast<int>(size),
                              g_wide, static_cast<int>(sizeof g_wide / sizeof g_wide[0]) - 1);
      if (n == 0 && size != 0) return 124;
    }
    g_wide[n] = L'\0';
    const wchar_t* cwd = argc == first + 3 ? argv[first + 2] : nullptr;
    STARTUPINFOW startup = inherited_handles<STARTUPINFOW>();
    started = CreateProcessW(argv[first], g_wide, nullptr, nullptr, TRUE, 0, nullptr, cwd, &startup,
                             &process);
  } else {
    STARTUPINFOA startup = inherited_handles<STARTUPINFOA>();
    char tool[MAX_PATH * 3];
    if (WideCharToMultiByte(CP_ACP, 0, argv[first], -1, tool, sizeof tool, nullptr, nullptr) == 0)
      return 124;
    started = CreateProcessA(tool, g_bytes, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                             &process);
  }
  if (!started) {
    // Said on the error stream, where the test that compares it shows it.
    std::fprintf(stderr, "launch: CreateProcess failed with error %lu\n", GetLastError());
    return 122;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 123;
  GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}
