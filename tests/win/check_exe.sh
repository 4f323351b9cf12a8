#!/usr/bin/env bash
# check_exe.sh EXE: the program imports only system DLLs, KERNEL32 and msvcrt,
# and stays within 64 KiB.
set -euo pipefail
dlls=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
size=$(stat -c %s "$1")
echo "$(x86_64-w64-mingw32-objdump -f "$1" | sed -n 's/.*file format //p'): $size bytes, imports: $dlls"
[ "$dlls" = "kernel32.dll msvcrt.dll " ]
[ "$size" -le 65536 ]
