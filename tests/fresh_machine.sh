#!/usr/bin/env bash
# fresh_machine.sh: the README's two set-up commands work on a bare Debian
# machine. Makes a minimal Debian 12 root with debootstrap, empties its
# package lists as a container image has them, copies this tree in (the
# commit, git archive HEAD, in a git checkout; the files as they are, less
# build*/ and dist/, out of one), and runs inside it, as root and exactly as
# README.md prints them, command 1 (which must print the answer and exit 0)
# and command 2 (which must pass), command 1 with apt's recommends off (as
# many container images have them: what it needs, it names), both as root
# with umask 022 in /src, a root-owned folder of mode 0755. The root is a
# machine's: its "/" is root's, of mode 0755, and a mount point, so that a
# mount namespace can be made inside. Command 2 there is tests/run_all.sh in
# full, every suite, with no fresh-machine test again: the one run of the
# suites that tests/run_all.sh makes with the fresh-machine test. Its output
# is shown as it comes, and kept in build/fresh-machine-command2.log. The
# root takes this machine's downloaded packages (apt's archive folder,
# mounted into it), so that nothing this machine holds is fetched again.
# SIZEMOD_FUZZ_SECONDS, SIZEMOD_COVERAGE, SIZEMOD_REPRODUCIBLE,
# SIZEMOD_SIGNING and SIZEMOD_SKIPS, where set, go to that run.
# Needs root, or sudo without a password.
#   bash tests/fresh_machine.sh          the test
#   bash tests/fresh_machine.sh --probe  only whether this machine can make a root
# Exit codes: 0 passed (or, with --probe, a root can be made); 1 failed (the
# failing command's output is printed); 3 this machine cannot make a root (no
# root and no sudo, or mounting, chroot or device nodes refused, as in an
# unprivileged container): the last line says which.
set -Eeuo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
# A command that stops the script names itself, in a function too (-E), so
# that no failure is silent.
trap 'status=$?; echo "fresh_machine.sh: line $LINENO: \"$BASH_COMMAND\" failed (exit $status)"' ERR

# The switches that go to the root's run, and "NAME=value" for each set.
switches=(SIZEMOD_FUZZ_SECONDS SIZEMOD_COVERAGE SIZEMOD_REPRODUCIBLE SIZEMOD_SIGNING SIZEMOD_SKIPS)
set_ones() {
  local name
  for name in "$@"; do [ -z "${!name:-}" ] || echo "$name=${!name}"; done
}

cannot() {
  echo "cannot make a root here: $*"
  exit 3
}
if [ "$(id -u)" -ne 0 ]; then
  # No terminal to ask for a password from: sudo must need none.
  command -v sudo >/dev/null || cannot "not root, and no sudo"
  sudo -n true 2>/dev/null || cannot "not root, and sudo asks for a password, which this cannot answer (no terminal)"
  # sudo resets the environment: the switches that go to the root's run,
  # and CI, are handed through by name.
  mapfile -t keep < <(set_ones CI "${switches[@]}")
  exec sudo -n env "${keep[@]}" bash "$repo/tests/fresh_machine.sh" "$@"
fi

# What debootstrap and the chroot below need of the kernel, tried on a
# scratch folder first: a refusal here is this machine's limit, not a fault.
probe=$(mktemp -d /var/tmp/sizemod-probe.XXXXXX)
refused=""
if mount -t tmpfs -o size=1m sizemod-probe "$probe" 2>/dev/null; then
  mknod "$probe/null" c 1 3 2>/dev/null || refused="making a device node (mknod)"
  umount "$probe"
else
  refused="mounting"
fi
rmdir "$probe"
[ -n "$refused" ] || chroot / /bin/true 2>/dev/null || refused="chroot"
[ -z "$refused" ] || cannot "$refused is refused (a container without the rights?)"
[ "${1:-}" != --probe ] || exit 0

# The two commands, in order: the indented lines of the set-up section.
mapfile -t commands < <(awk '/^## / { on = ($0 == "## Set-up on a fresh Debian machine") } on && /^    / { sub(/^    /, ""); print }' README.md)
[ "${#commands[@]}" -eq 2 ] || { echo "README.md: expected two set-up commands, found ${#commands[@]}"; exit 1; }

# The mirror this machine's own apt uses.
mirror=$(bash cmake/scripts/ensure_packages.sh --mirror)
[ -n "$mirror" ] || { echo "no Debian mirror in this machine's apt sources"; exit 1; }

if [ -e "$repo/.git" ]; then
  bash cmake/scripts/ensure_packages.sh debootstrap git
else
  bash cmake/scripts/ensure_packages.sh debootstrap
fi
# This tree is a git checkout of its own (not a folder inside another one,
# nor a copy whose .git points nowhere): then its commit goes in.
from_git=""
if [ -e "$repo/.git" ] && [ "$(git -C "$repo" rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  from_git=1
fi

root=$(mktemp -d /var/tmp/sizemod-fresh.XXXXXX)
# mktemp's folder is the user's alone (0700): as "/", it would let no other
# user start a program.
chmod 0755 "$root"
mounts=()
cleanup() {
  # Unmount in reverse order before anything is removed: a recursive delete
  # through a bind mount of /dev would empty the host's /dev.
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null || true
  done
  if grep -qE " ${root}[ /]" /proc/mounts; then
    echo "left $root in place: still mounted"
    return
  fi
  rm -rf --one-file-system "$root" "$root.log"
}
trap cleanup EXIT

started=$(date +%s)
# The bare root is of this machine's Debian release, whose packages and
# mirror the tests have been run with.
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
echo "=== debootstrap --variant=minbase $release ($mirror)"
archives=/var/cache/apt/archives  # this machine's downloaded packages
mkdir -p "$archives/partial"
debootstrap --variant=minbase --cache-dir="$archives" "$release" "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -n 40 "$root.log"; echo "debootstrap failed"; exit 1; }
rm -rf "$root"/var/lib/apt/lists/*  # as container images ship: no package lists
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -m 0755 "$root/src"
if [ -n "$from_git" ]; then
  git -C "$repo" archive HEAD | tar -x -C "$root/src"
  copied="the commit (git archive HEAD)"
else
  # tar keeps the files' times: out of git, the packages' timestamp is that
  # of CMakeLists.txt.
  tar -C "$repo" --exclude='./build*' --exclude=./dist --exclude=./dist.new --exclude=./dist.old --exclude=./.git -cf - . | tar -x -C "$root/src"
  copied="the files as they are (not a git checkout)"
fi
echo "bare root ready in $(($(date +%s) - started)) s, with $copied"

mount_in() {  # mount_in TARGET MOUNT-ARGS...
  local target=$root$1
  shift
  mount "$@" "$target"
  mounts+=("$target")
}
# "/" first: a mount point of its own (unshare --propagation needs one),
# under the mounts below.
mount_in "" --bind "$root"
mount_in /proc -t proc proc
mount_in /sys --bind /sys
mount_in /dev --bind /dev
mount_in /dev/pts --bind /dev/pts
mount_in /dev/shm -t tmpfs tmpfs
mount_in "$archives" --bind "$archives"

# inside N: runs README command N in the root, as a login would: a clean
# environment and no terminal; tests/run_all.sh there as the bare root's own
# run (SIZEMOD_FRESH_ROOT), with the switches this run was given.
mapfile -t passed < <(set_ones "${switches[@]}")
inside() {
  env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    SIZEMOD_FRESH_MACHINE=0 SIZEMOD_FRESH_ROOT=1 "${passed[@]}" \
    chroot "$root" /bin/bash -c "umask 022 && cd /src && ${commands[$1]}" </dev/null
}

echo "=== README command 1, apt's recommends off: ${commands[0]}"
started=$(date +%s)
status=0
no_recommends=$root/etc/apt/apt.conf.d/99no-recommends
echo 'APT::Install-Recommends "0";' >"$no_recommends"
out=$(inside 0 2>&1 | tr -d '\r') || status=$?
rm "$no_recommends"
if [ "$status" -ne 0 ] || ! grep -qx 'exit code 0' <<<"$out" ||
  ! grep -qx '対象ファイルサイズ 2048bytes/レコードサイズ 512bytes' <<<"$out" ||
  ! grep -qx 'ReturnCode(0)' <<<"$out"; then
  echo "$out" | tail -n 60
  echo "command 1 failed (exit $status), or did not print 'exit code 0', the size line and the result line"
  exit 1
fi
echo "$out" | tail -n 3
echo "command 1 passed in $(($(date +%s) - started)) s"

echo "=== README command 2: ${commands[1]}"
started=$(date +%s)
# Shown as it comes, and kept whole beside this run's own log.
mkdir -p "$repo/build"
log=$repo/build/fresh-machine-command2.log
if ! inside 1 2>&1 | tee "$log"; then
  echo "command 2 failed after $(($(date +%s) - started)) s (its output: $log)"
  exit 1
fi
echo "command 2 passed in $(($(date +%s) - started)) s"
