#!/usr/bin/env bash
# dist_kill_test.sh: cmake/scripts/package.sh, killed with SIGKILL at random
# points of its run, leaves dist/ as it was before the run (an earlier
# release) or the new release whole, never a part of either; the next run
# then makes the release as if nothing had happened, and leaves nothing
# beside dist/. A run after one killed between the two renames of a file
# system that cannot swap them puts the earlier release back in dist/. It
# runs in a copy of this tree, which builds its own programs once; each
# killed run is a session of its own, all of which the kill ends, and each
# other run has a time limit, past which it is stopped and the test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d /tmp/sizemod-dist-kill.XXXXXX)
run=""
cleanup() {
  [ -z "$run" ] || kill -KILL -- "-$run" 2>/dev/null || true
  wait
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "$*"
  exit 1
}
tree=$scratch/tree
mkdir "$tree"
(cd "$root" && tar --exclude='./build*' --exclude=./dist --exclude=./dist.new --exclude=./dist.old -cf - .) |
  tar -xf - -C "$tree"
unset "${!SIZEMOD_SIGN_@}"
# What a killed run leaves in its temporary folders (a reference build, a
# Windows Installer package half made) goes with this test's folder.
export TMPDIR=$scratch/tmp
mkdir "$TMPDIR"
# package LIMIT: a run of package.sh in the copy, which fails the test when
# it has not ended within LIMIT seconds (it is stopped then, with all it
# started).
package() {
  local status=0
  (cd "$tree" && exec timeout -k 10 "$1" bash cmake/scripts/package.sh) >"$scratch/package.log" 2>&1 || status=$?
  [ "$status" != 124 ] && [ "$status" != 137 ] ||
    fail "package.sh did not end within $1 s, and was stopped: $(tail -n 20 "$scratch/package.log")"
  return "$status"
}

# state: each file of dist/ with its SHA-256, "no dist/" without one.
state() {
  if [ -e "$tree/dist" ]; then
    (cd "$tree/dist" && find . -type f -printf '%P\n' | sort | xargs -r sha256sum)
  else
    echo "no dist/"
  fi
}
# earlier: an earlier release in dist/, which no run of the tree makes.
earlier() {
  rm -rf "$tree/dist"
  mkdir "$tree/dist"
  echo 'an earlier release' >"$tree/dist/sizemod-0.9-Linux-x86_64.tar.gz"
  (cd "$tree/dist" && sha256sum -- * >SHA256SUMS)
}

# A run killed between its two renames, where the file system cannot swap
# the folders, leaves the earlier release in dist.old/ and no dist/: the
# next run puts it back before anything else, so that one failing (here, its
# cmake) leaves it in dist/.
earlier
earlier_state=$(state)
mv -T "$tree/dist" "$tree/dist.old"
mkdir "$scratch/broken"
printf '#!/bin/sh\nexit 1\n' >"$scratch/broken/cmake"
chmod +x "$scratch/broken/cmake"
! PATH=$scratch/broken:$PATH package 60 || fail "package.sh with a cmake that fails did not fail"
[ "$(state)" = "$earlier_state" ] && [ ! -e "$tree/dist.old" ] ||
  fail "a run after one killed between its renames: $(state) (beside it: $(cd "$tree" && ls -d dist* 2>/dev/null | tr '\n' ' '))"
echo "the earlier release left in dist.old/ is put back in dist/"

# The first run builds the programs; the second, timed, only packages them,
# as each killed run does. (On 13 processors they take some 10 s each: the
# time limits leave room for a slower machine, not for a run that hangs.)
start=$(date +%s)
package 600 || fail "package.sh failed: $(cat "$scratch/package.log")"
echo "the first run, which builds the programs: $(($(date +%s) - start)) s"
earlier
start=$(date +%s%N)
package 300 || fail "package.sh failed: $(cat "$scratch/package.log")"
span=$((($(date +%s%N) - start) / 1000000))
release=$(state)
earlier
earlier_state=$(state)

# Six kills, each at a random point of its sixth of the run's time and a
# tenth more (so that some land after the swap, and some after the end).
kills=6 kept=0 whole=0
for ((i = 0; i < kills; i++)); do
  earlier
  slice=$((span * 11 / 10 / kills + 1))
  delay=$((slice * i + RANDOM % slice))
  (cd "$tree" && exec setsid bash cmake/scripts/package.sh) >"$scratch/killed.log" 2>&1 &
  run=$!
  sleep "$((delay / 1000)).$(printf %03d $((delay % 1000)))"
  kill -KILL -- "-$run" 2>/dev/null || true
  wait "$run" 2>/dev/null || true
  for _ in $(seq 100); do pgrep -s "$run" >/dev/null || break; sleep 0.1; done
  ! pgrep -s "$run" >/dev/null || fail "killed at $delay ms: processes of the run are still there: $(pgrep -a -s "$run")"
  run=""
  got=$(state)
  if [ "$got" = "$earlier_state" ]; then
    kept=$((kept + 1))
  elif [ "$got" = "$release" ]; then
    whole=$((whole + 1))
  else
    fail "killed at $delay ms of $span: dist/ is neither the earlier release nor the new one:"$'\n'"$got"$'\n'"(beside it: $(cd "$tree" && ls -d dist* | tr '\n' ' '))"
  fi
  echo "killed at $delay ms of $span: dist/ $([ "$got" = "$release" ] && echo "the new release, whole" || echo "as it was")"
done

# The first sixth ends long before the swap: a kill there that left the new
# release would mean the kill did not reach the run.
((kept > 0)) || fail "no kill left dist/ as it was: the kills did not stop the runs"
package 300 || fail "package.sh after the kills failed: $(cat "$scratch/package.log")"
[ "$(state)" = "$release" ] || fail "after the kills, package.sh made another release: $(state)"
left=$(cd "$tree" && ls -d dist.* 2>/dev/null || true)
[ -z "$left" ] || fail "package.sh left $left beside dist/"
echo "killed $kills times: dist/ as it was $kept times, the new release whole $whole times; the next run made it again, nothing left beside dist/"
