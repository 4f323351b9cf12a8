#!/usr/bin/env bash
# check_imports.sh EXE: the program imports only system DLLs, KERNEL32 and msvcrt.
set -euo pipefail
dlls=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
echo "imports: $dlls"
[ "$dlls" = "kernel32.dll msvcrt.dll " ]
