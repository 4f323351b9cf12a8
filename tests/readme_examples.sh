#!/usr/bin/env bash
# readme_examples.sh ROOT TOOL: the examples of the READMEs and man pages are
# the files the tests run, and their command lines run as written.
# - The sh, bat and powershell blocks of README.md and README.ja.md, and the
#   example blocks of both man pages that begin as an example file does, are
#   that file byte for byte (the .bat read without its CRs: it is checked out
#   with CR LF line ends, the documents have LF).
# - The README's opening transcript ($ lines and what they print) and every
#   shown command line that runs sizemod on data.bin (a man page's line that
#   ends in | goes on in the next) give, with TOOL as sizemod, what is shown
#   and exit code 0 (those lines end in grep -x).
# - The sh line that refuses an empty file before running sizemod runs it on
#   data.bin of 2048 bytes and gives exit code 1, printing nothing, for an
#   empty data.bin, a directory and /dev/null named data.bin.
# - The sh loop over many files names, in a folder of .dat files, exactly
#   the ones it refuses: empty, not a file (a folder, a device), not whole
#   records. Both READMEs give the same sh loop and the same batch file
#   (tests/win/batch_loop.sh runs that under Wine).
# - The Japanese documents use none of the words doc/DEVELOPING.md's list
#   of terms puts aside (its last column), but for their paragraph on what
#   has been tried.
# - Both READMEs give the same two set-up commands.
# - No command the READMEs, doc/INSTALL.md, doc/INSTALL.ja.md or
#   doc/DEVELOPING.md show begins with sudo, which
#   a root without sudo does not have: they say "as root, or with sudo".
set -euo pipefail
root=$1
tool=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
status=0
fail() {
  echo "$*"
  status=1
}
block() { awk -v lang="$1" '$0 == "```" lang { on = 1; next } on && $0 == "```" { exit } on' "$2"; }
example() { if [ "${1##*.}" = bat ]; then tr -d '\r' <"$1"; else cat "$1"; fi; }
# The text of a man page's example blocks, roff escapes undone, a line of
# "=== .EX" before each.
man_examples() {
  awk '$0 == ".EX" { on = 1; print "=== .EX"; next } $0 == ".EE" { on = 0 } on' "$1" |
    sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\(dq/"/g' -e 's/\\e/\\/g' -e 's/\\~/ /g'
}
# The example block of a man page that begins with FIRST, up to its end.
man_block() {
  man_examples "$1" | awk -v first="$2" '
    $0 == "=== .EX" { if (on) exit; start = 1; next }
    start { start = 0; if ($0 == first) on = 1 }
    on'
}
commands() { grep -E '^    (s=\$\(|bash tests/run_all\.sh$)' "$1"; }

for pair in "sh examples/check_records.sh" "bat examples/check_records.bat" \
  "powershell examples/check_records.ps1"; do
  read -r lang name <<<"$pair"
  file=$root/$name
  for readme in README.md README.ja.md; do
    diff <(block "$lang" "$root/$readme") <(example "$file") >/dev/null ||
      fail "$readme's $lang block differs from $name"
  done
  for page in doc/sizemod.1.in doc/sizemod.ja.1.in; do
    diff <(man_block "$root/$page" "$(example "$file" | head -n 1)") <(example "$file") >/dev/null ||
      fail "$page shows no example block that is $name"
  done
done

if ! diff <(commands "$root/README.md") <(commands "$root/README.ja.md"); then
  fail "README.md and README.ja.md give different set-up commands"
fi
[ "$(commands "$root/README.md" | wc -l)" -eq 2 ] || fail "README.md: not two set-up commands"
for doc in README.md README.ja.md doc/INSTALL.md doc/INSTALL.ja.md doc/DEVELOPING.md; do
  ! grep -nE '(^    |`|&& |; )sudo ' "$root/$doc" || fail "$doc: a command (above) that works only with sudo"
done

# The shown commands, in a scratch directory with the tool as sizemod on PATH
# and a UTF-8 locale, each bounded in time.
scratch=$(mktemp -d /tmp/sizemod-examples.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
ln -s "$tool" "$scratch/bin/sizemod"
run() {  # run COMMAND [DATA]: its output and error output, and its exit code last
  # DATA: what data.bin is: bytes (2048 by default), or dir or null.
  (cd "$scratch" && rm -rf data.bin && case ${2:-2048} in
    dir) mkdir data.bin ;;
    null) ln -s /dev/null data.bin ;;
    *) head -c "${2:-2048}" /dev/zero >data.bin ;;
  esac && PATH=$scratch/bin:$PATH LC_ALL=C.UTF-8 timeout 10 bash -c "$1" </dev/null 2>&1) || echo "exit code $?"
}
for readme in README.md README.ja.md; do
  transcript=$(awk '/^    \$ / { on = 1 } on && !/^    / { exit } on { print substr($0, 5) }' "$root/$readme")
  commands=$(sed -n 's/^\$ //p' <<<"$transcript")
  shown=$(grep -v '^\$ ' <<<"$transcript")
  [ -n "$commands" ] || fail "$readme: no opening transcript"
  got=$(run "$commands")
  [ "$got" = "$shown" ] || fail "$readme: the opening transcript prints"$'\n'"$got"$'\n'"and shows"$'\n'"$shown"
done
lines=$(
  for doc in README.md README.ja.md; do sed -n 's/^    \(\(LC_ALL=[^ ]* \)\{0,1\}sizemod -512 data\.bin .*\)/\1/p' "$root/$doc"; done
  for page in doc/sizemod.1.in doc/sizemod.ja.1.in; do
    man_examples "$root/$page" | awk '/\|$/ { printf "%s ", $0; next } { print }' |
      grep -E '^(LC_ALL=[^ ]+ )?sizemod -512 data\.bin ' || true
  done
)
[ "$(wc -l <<<"$lines")" -ge 6 ] || fail "fewer shown command lines than the documents hold:"$'\n'"$lines"
while IFS= read -r line; do
  got=$(run "$line")
  case $line in
    *"| grep -x 'ReturnCode(0)'") [ "$got" = "ReturnCode(0)" ] || fail "$line: $got" ;;
    *) [[ "$got" != *"exit code"* ]] || fail "$line: $got" ;;
  esac
done <<<"$lines"

refusals=$(
  for doc in README.md README.ja.md; do sed -n 's/^    \(\[ -f data\.bin \] .*\)/\1/p' "$root/$doc"; done
  for page in doc/sizemod.1.in doc/sizemod.ja.1.in; do man_examples "$root/$page" | grep -E '^\[ -f data\.bin \] ' || true; done
)
[ "$(wc -l <<<"$refusals")" -eq 4 ] || fail "not one line that refuses an empty file in each document:"$'\n'"$refusals"
while IFS= read -r line; do
  got=$(run "$line")
  [ "$got" = "$(printf '対象ファイルサイズ 2048bytes/レコードサイズ 512bytes\nReturnCode(0)')" ] ||
    fail "$line, for 2048 bytes: $got"
  for data in 0 dir null; do
    got=$(run "$line" "$data")
    [ "$got" = "exit code 1" ] || fail "$line, for data.bin as $data: $got"
  done
done <<<"$refusals"

# The words put aside, one a line, from the terms table's last column.
avoided=$(awk '/^[|] Thing [|] English [|] Japanese [|] Not [|]$/ { on = 1; next }
  on && !/^[|]/ { exit } on && !/^[|]---/ { split($0, cell, "|"); gsub(/^ +| +$/, "", cell[5]); print cell[5] }' \
  "$root/doc/DEVELOPING.md" | sed 's/, /\n/g' | grep -v '^$' || true)
[ -n "$avoided" ] || fail "doc/DEVELOPING.md: no terms table with words put aside"
for doc in README.ja.md doc/INSTALL.ja.md doc/sizemod.ja.1.in; do
  # The text as read: roff's break points gone, the tried paragraph left out.
  text=$(awk '/^(## |\.SH )/ { skip = ($0 ~ /動作確認について/) } !skip' "$root/$doc" | sed 's/\\://g')
  while IFS= read -r word; do
    ! grep -qF -- "$word" <<<"$text" || fail "$doc: \"$word\", which doc/DEVELOPING.md's terms put aside"
  done <<<"$avoided"
done

loop_dir=$scratch/loop
mkdir "$loop_dir" "$loop_dir/sub.dat"
head -c 2048 /dev/zero >"$loop_dir/good.dat"
head -c 512 /dev/zero >"$loop_dir/two words.dat"
head -c 1000 /dev/zero >"$loop_dir/bad.dat"
: >"$loop_dir/empty.dat"
ln -s /dev/null "$loop_dir/dev.dat"
for readme in README.md README.ja.md; do
  line=$(sed -n 's/^    \(for f in \*\.dat; do .*\)/\1/p' "$root/$readme")
  if [ -z "$line" ] || [ "$(wc -l <<<"$line")" -ne 1 ]; then
    fail "$readme: not one sh loop over *.dat"
    continue
  fi
  got=$(cd "$loop_dir" && PATH=$scratch/bin:$PATH LC_ALL=C.UTF-8 timeout 10 bash -c "$line" </dev/null 2>&1) ||
    got+=$'\n'"exit code $?"
  [ "$got" = "$(printf '%s: refused\n' bad.dat dev.dat empty.dat sub.dat | head -c -1)" ] ||
    fail "$readme: the sh loop prints"$'\n'"$got"
done
batch_loop() { awk '/^    @echo off$/ { on = 1 } on && !/^    / { exit } on { print substr($0, 5) }' "$1"; }
[ -n "$(batch_loop "$root/README.md")" ] || fail "README.md: no batch loop"
diff <(batch_loop "$root/README.md") <(batch_loop "$root/README.ja.md") >/dev/null ||
  fail "README.md and README.ja.md give different batch loops"
exit $status
