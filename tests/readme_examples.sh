#!/usr/bin/env bash
# readme_examples.sh ROOT: the sh and bat blocks of README.md and README.ja.md
# are, byte for byte, the example files the end-to-end tests run (the .bat
# read without its CRs: it is checked out with CR LF line ends, the READMEs
# have LF), and both READMEs give the same set-up commands.
set -euo pipefail
root=$1
block() { awk -v lang="$1" '$0 == "```" lang { on = 1; next } on && $0 == "```" { exit } on' "$2"; }
example() { if [ "$1" = bat ]; then tr -d '\r' <"$2"; else cat "$2"; fi; }
commands() { grep -E '^    (s=\$\(|bash tests/run_all\.sh$)' "$1"; }
status=0
for readme in README.md README.ja.md; do
  for pair in "sh examples/check_records.sh" "bat examples/check_records.bat"; do
    set -- $pair
    if ! diff <(block "$1" "$root/$readme") <(example "$1" "$root/$2"); then
      echo "$readme's $1 block differs from $2"
      status=1
    fi
  done
done
if ! diff <(commands "$root/README.md") <(commands "$root/README.ja.md"); then
  echo "README.md and README.ja.md give different set-up commands"
  status=1
fi
[ "$(commands "$root/README.md" | wc -l)" -eq 2 ] || { echo "README.md: not two set-up commands"; status=1; }
exit $status
