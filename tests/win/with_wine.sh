#!/usr/bin/env bash
# with_wine.sh LOCALE_DIR COMMAND...: runs COMMAND with a private Wine prefix,
# the ANSI code page 932 (LC_ALL=ja_JP.UTF-8) and one wineserver kept up for
# the whole run, then ends that server and removes the prefix.
set -euo pipefail
locales=$1
shift
# Without a ja_JP locale Wine mangles non-ASCII file names; build one
# privately (never into the system's locale archive).
if [ ! -d "$locales/ja_JP.UTF-8" ]; then
  mkdir -p "$locales"
  localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" >/dev/null 2>&1 || [ -d "$locales/ja_JP.UTF-8" ]
fi
export LOCPATH=$locales LC_ALL=ja_JP.UTF-8 WINEDEBUG=-all
WINEPREFIX=$(mktemp -d /tmp/sizemod-wine.XXXXXX)
export WINEPREFIX
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
wineserver -p
# The first start creates the prefix (10 to 20 s); its background processes
# keep the streams they were given, so give them none of ours.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
"$@"
