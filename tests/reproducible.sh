#!/usr/bin/env bash
# reproducible.sh: the packages in dist/ and those built from a copy of this
# tree in a folder of another depth, on another file system where there is
# one, are byte for byte the same. dist/ is the
# one tests/run_all.sh's packages step has just built; when there is none,
# this builds it first (bash cmake/scripts/package.sh), so that it runs on its own
# too. A dist/ left from another state of the tree differs: rebuild it then.
# Both builds take the same SOURCE_DATE_EPOCH: this environment's, or, when
# it has none, cmake/scripts/package.sh's default, which is what is tried here.
#
# Every package is compared whole, SHA256SUMS too. Two parts of an .msi would
# differ from build to build as the tools make them: its package code, which
# wixl draws at random, and its creation and last-saved times, which wixl and
# msibuild take from the clock to the 100 ns. cmake/scripts/msi.sh draws the code
# from the package's inputs instead and runs both tools under faketime at
# SOURCE_DATE_EPOCH, so that nothing differs; were either undone, this
# check would fail. What "the same bytes" cannot cover is another version of
# a tool: rpmbuild writes its own version and the host's RPM settings into
# the RPM's header, wixl its version into the .msi, and gzip, xz, zip and
# the compilers each their own output; the two builds here share them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if ! compgen -G 'dist/*' >/dev/null; then
  echo "no dist/: building it first (bash cmake/scripts/package.sh)"
  bash cmake/scripts/package.sh >/dev/null
fi
# The copy is on another file system than this tree's where one is at hand
# (the tmpfs at /dev/shm that most Linux systems have, with 2 GiB free), so
# that nothing a file system decides (the order it lists a folder's files
# in, the blocks a file takes) reaches the packages unseen either.
base=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ] &&
  [ "$(stat -f -c %T /dev/shm)" != "$(stat -f -c %T .)" ] &&
  [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -ge 2097152 ]; then
  base=/dev/shm
fi
work=$(mktemp -d "$base/sizemod-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "the second build: in $work ($(stat -f -c %T "$work"); this tree's: $(stat -f -c %T .))"

# A copy at another depth than this tree's, so that no path of the build
# folder can leak into the packages unseen.
depth() { tr -cd / <<<"$1" | wc -c; }
copy=$work/copy
while [ "$(depth "$copy")" -eq "$(depth "$root")" ]; do copy=$copy/deeper; done
mkdir -p "$copy"
# tar keeps the files' times, which the default timestamp may come from;
# .git comes along, for the commit's time.
tar --exclude='./build*' --exclude=./dist --exclude=./dist.new --exclude=./dist.old -cf - . | tar -xf - -C "$copy"
(cd "$copy" && bash cmake/scripts/package.sh >/dev/null)

(cd dist && sha256sum -- *) >"$work/here.sha256"
(cd "$copy/dist" && sha256sum -- *) >"$work/copy.sha256"
cat "$work/here.sha256"
if ! diff "$work/here.sha256" "$work/copy.sha256"; then
  echo "dist/ ($root) and the build in $copy differ"
  exit 1
fi
echo "reproducible: $(wc -l <"$work/here.sha256") files identical in two builds"
