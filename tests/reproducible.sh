#!/usr/bin/env bash
# reproducible.sh: the packages built from two copies of this tree, in two
# folders of different depth, one after the other, are byte for byte the
# same. SOURCE_DATE_EPOCH is left to cmake/package.sh's default.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d /tmp/sizemod-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT
unset SOURCE_DATE_EPOCH
for copy in one another/folder/deeper; do
  mkdir -p "$work/$copy"
  # tar keeps the files' times, which the default timestamp may come from.
  tar --exclude=./build --exclude=./dist -cf - . | tar -xf - -C "$work/$copy"
  (cd "$work/$copy" && bash cmake/package.sh >/dev/null)
  (cd "$work/$copy/dist" && sha256sum -- *) >"$work/$(basename "$copy").sha256"
done
cat "$work/one.sha256"
if ! diff "$work/one.sha256" "$work/deeper.sha256"; then
  echo "the two builds differ"
  exit 1
fi
echo "reproducible: $(wc -l <"$work/one.sha256") files identical in two builds"
