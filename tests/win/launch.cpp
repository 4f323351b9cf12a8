// launch TOOL.exe FILE: starts TOOL.exe with exactly the bytes of FILE as its
// command line (wine itself would quote its arguments anew), with this
// program's standard handles, and exits with its exit code.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) return 120;
  static char line[70000];
  std::FILE* f = std::fopen(argv[2], "rb");
  if (f == nullptr) return 121;
  std::size_t n = std::fread(line, 1, sizeof line - 1, f);
  std::fclose(f);
  line[n] = '\0';
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(argv[1], line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return 122;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 123;
  GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}
