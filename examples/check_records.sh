#!/bin/sh
# Tells, by sizemod's exit code, whether FILE is made of whole
# 512-byte records.
# Usage: check_records.sh FILE
# Set SIZEMOD to the program's path if it is not on PATH.
"${SIZEMOD:-sizemod}" -512 "$1" 2>/dev/null
case $? in
  0) echo "$1: whole records" ;;
  1) echo "$1: partial record at the end"; exit 1 ;;
  *) echo "$1: cannot check"; exit 2 ;;
esac
