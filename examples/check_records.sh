#!/bin/sh
# Tells, by sizemod's exit code, whether FILE is made of whole
# 512-byte records.
# Usage: check_records.sh FILE
# Set SIZEMOD to the program's path if it is not on PATH.
# Size 0 divides by anything, so an empty file, a directory and a
# device are refused before sizemod is asked. A name that is not
# there goes to sizemod, which cannot check it.
if [ -d "$1" ]; then
  echo "$1: a directory, not a file"; exit 2
elif [ -e "$1" ] && [ ! -f "$1" ]; then
  echo "$1: a device, not a file"; exit 2
elif [ -f "$1" ] && [ ! -s "$1" ]; then
  echo "$1: empty, no records"; exit 1
fi
"${SIZEMOD:-sizemod}" -512 "$1" 2>/dev/null
case $? in
  0) echo "$1: whole records" ;;
  1) echo "$1: partial record at the end"; exit 1 ;;
  *) echo "$1: cannot check"; exit 2 ;;
esac
