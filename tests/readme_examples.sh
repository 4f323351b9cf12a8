#!/usr/bin/env bash
# readme_examples.sh ROOT: the README's sh and bat blocks are, byte for byte,
# the example files the end-to-end tests run.
set -euo pipefail
root=$1
block() { awk -v lang="$1" '$0 == "```" lang { on = 1; next } on && $0 == "```" { exit } on' "$root/README.md"; }
status=0
for pair in "sh examples/check_records.sh" "bat examples/check_records.bat"; do
  set -- $pair
  if ! diff <(block "$1") "$root/$2"; then
    echo "README's $1 block differs from $2"
    status=1
  fi
done
exit $status
