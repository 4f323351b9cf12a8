#!/usr/bin/env bash
# fresh_machine.sh: the README's two set-up commands work on a bare Debian
# machine. Makes a minimal Debian 12 root with debootstrap, empties its
# package lists as a container image has them, copies this commit in (git
# archive HEAD), and runs inside it, as root and exactly as README.md prints
# them, command 1 (which must print the answer and exit 0) and command 2
# (which must pass). Needs root, or sudo.
#   bash tests/fresh_machine.sh
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=SIZEMOD_FUZZ_SECONDS bash "$repo/tests/fresh_machine.sh" "$@"
fi

# The two commands, in order: the indented lines of the set-up section.
mapfile -t commands < <(awk '/^## / { on = ($0 == "## Set-up on a fresh Debian machine") } on && /^    / { sub(/^    /, ""); print }' README.md)
[ "${#commands[@]}" -eq 2 ] || { echo "README.md: expected two set-up commands, found ${#commands[@]}"; exit 1; }

# The mirror this machine's own apt uses.
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || { echo "no Debian mirror in this machine's apt sources"; exit 1; }

root=$(mktemp -d /var/tmp/sizemod-fresh.XXXXXX)
mounts=()
cleanup() {
  # Unmount in reverse order before anything is removed: a recursive delete
  # through a bind mount of /dev would empty the host's /dev.
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null || true
  done
  if grep -q " $root/" /proc/mounts; then
    echo "left $root in place: still mounted"
    return
  fi
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

started=$(date +%s)
echo "=== debootstrap --variant=minbase bookworm ($mirror)"
bash cmake/ensure_packages.sh debootstrap
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -n 20 "$root.log"; rm -f "$root.log"; exit 1; }
rm -f "$root.log"
rm -rf "$root"/var/lib/apt/lists/*  # as container images ship: no package lists
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir "$root/src"
git archive HEAD | tar -x -C "$root/src"
echo "bare root ready in $(($(date +%s) - started)) s"

mount_in() {  # mount_in TARGET MOUNT-ARGS...
  local target=$root$1
  shift
  mount "$@" "$target"
  mounts+=("$target")
}
mount_in /proc -t proc proc
mount_in /sys --bind /sys
mount_in /dev --bind /dev
mount_in /dev/pts --bind /dev/pts
mount_in /dev/shm -t tmpfs tmpfs

# inside N: runs README command N in the root, as a login would: a clean
# environment, no terminal, and no fresh-machine test inside it again.
inside() {
  env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    SIZEMOD_IN_FRESH_MACHINE=1 ${SIZEMOD_FUZZ_SECONDS:+SIZEMOD_FUZZ_SECONDS=$SIZEMOD_FUZZ_SECONDS} \
    chroot "$root" /bin/bash -c "cd /src && ${commands[$1]}" </dev/null
}

echo "=== README command 1: ${commands[0]}"
started=$(date +%s)
out=$(inside 0 2>&1 | tr -d '\r') || { echo "$out" | tail -n 30; echo "command 1 failed"; exit 1; }
echo "$out" | tail -n 3
grep -qx 'exit code 0' <<<"$out" || { echo "command 1: no 'exit code 0'"; exit 1; }
grep -qx '対象ファイルサイズ 2048bytes/レコードサイズ 512bytes' <<<"$out" || { echo "command 1: no size line"; exit 1; }
grep -qx 'ReturnCode(0)' <<<"$out" || { echo "command 1: no result line"; exit 1; }
echo "command 1 passed in $(($(date +%s) - started)) s"

echo "=== README command 2: ${commands[1]}"
started=$(date +%s)
log=$(mktemp /tmp/sizemod-fresh-command2.XXXXXX)
if ! inside 1 >"$log" 2>&1; then
  tail -n 60 "$log"
  rm -f "$log"
  echo "command 2 failed"
  exit 1
fi
tail -n 1 "$log"
rm -f "$log"
echo "command 2 passed in $(($(date +%s) - started)) s"
