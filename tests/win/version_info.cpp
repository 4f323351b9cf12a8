// version_info FILE: prints the version resource of FILE, one NAME=VALUE a
// line: the fixed file and product versions, then the strings.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(argv[1], &ignored);
  if (size == 0) return 1;
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(argv[1], 0, size, data.data())) return 1;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length)) return 1;
  std::printf("FixedFileVersion=%u.%u.%u.%u\n",
              static_cast<unsigned>(HIWORD(fixed->dwFileVersionMS)),
              static_cast<unsigned>(LOWORD(fixed->dwFileVersionMS)),
              static_cast<unsigned>(HIWORD(fixed->dwFileVersionLS)),
              static_cast<unsigned>(LOWORD(fixed->dwFileVersionLS)));
  std::printf("FixedProductVersion=%u.%u.%u.%u\n",
              static_cast<unsigned>(HIWORD(fixed->dwProductVersionMS)),
              static_cast<unsigned>(LOWORD(fixed->dwProductVersionMS)),
              static_cast<unsigned>(HIWORD(fixed->dwProductVersionLS)),
              static_cast<unsigned>(LOWORD(fixed->dwProductVersionLS)));
  for (const char* name :
       {"FileDescription", "FileVersion", "OriginalFilename", "ProductName", "ProductVersion"}) {
    char path[128];
    std::snprintf(path, sizeof path, "\\StringFileInfo\\040904B0\\%s", name);
    char* value = nullptr;
    if (VerQueryValueA(data.data(), path, reinterpret_cast<void**>(&value), &length)) {
      std::printf("%s=%s\n", name, value);
    }
  }
  return 0;
}
