// manifest FILE: writes the application manifest embedded in FILE (resource
// RT_MANIFEST 1) to standard output unchanged; exits 1 when there is none
// and 3 when FILE holds more than one manifest.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

BOOL CALLBACK count_names(HMODULE, LPCSTR, LPSTR, LONG_PTR count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HMODULE module =
      LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return 1;
  int count = 0;
  EnumResourceNamesA(module, MAKEINTRESOURCEA(24), count_names, reinterpret_cast<LONG_PTR>(&count));
  if (count > 1) return 3;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  if (found == nullptr) return 1;
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded == nullptr ? nullptr : LockResource(loaded);
  if (data == nullptr) return 1;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), data, SizeofResource(module, found), &written,
            nullptr);
  return 0;
}
