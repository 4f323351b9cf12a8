#!/usr/bin/env bash
# with_wine.sh LOCALE_DIR LOCALE COMMAND...: runs COMMAND under Wine, with the
# ANSI code page that LOCALE gives (ja_JP.UTF-8: 932, en_US.UTF-8: 1252).
#
# By itself it makes a private Wine prefix and one wineserver kept up for the
# whole run, then ends that server and removes the prefix. Where
# SIZEMOD_WINE_PREFIXES names a folder that holds a prefix made for LOCALE
# (by `with_wine.sh --make FOLDER LOCALE_DIR LOCALE`, its server kept up),
# COMMAND runs in that prefix and with that server instead; `with_wine.sh
# --end FOLDER` ends the servers and removes the prefixes. tests/run_all.sh
# makes one prefix per code page so for all of its Wine runs. A COMMAND that
# shares a prefix works in a clean folder of its own (the end-to-end
# harness's scratch folder, which Wine sees through drive Z:), and what it
# puts into the prefix bears that folder's name.
set -euo pipefail
# Wine maps the shared user data and its reserved ranges at fixed addresses.
# With the address space randomized, a new Wine process now and then finds
# one of them taken and dies before it starts ("failed to map the shared user
# data", and CreateProcess fails with 1359): here about once in 4,000 starts
# under load. Without randomization every process has the same layout, so
# the runs, and all they start, go without it. Where the system does not let
# a process turn it off (some container profiles), they go on with it.
if [ -z "${SIZEMOD_WINE_LAYOUT:-}" ]; then
  export SIZEMOD_WINE_LAYOUT=fixed
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    exec setarch "$(uname -m)" -R bash "$0" "$@"
  fi
  SIZEMOD_WINE_LAYOUT=randomized
  echo "with_wine.sh: address space randomization cannot be turned off here;" \
    "a Wine process may now and then fail to start (error 1359)" >&2
fi
mode=run
case ${1:-} in
  --make) mode=make shared=$2 && shift 2 ;;
  --end)
    [ -n "${2:-}" ] || { echo "usage: with_wine.sh --end FOLDER" >&2 && exit 2; }
    for prefix in "$2"/*/; do
      [ -d "$prefix" ] || continue
      WINEPREFIX=${prefix%/} wineserver -k >/dev/null 2>&1 || true
    done
    rm -rf "$2"
    exit 0
    ;;
esac
locales=$1
locale=$2
shift 2
# Without the locale Wine mangles non-ASCII file names; build it privately
# (never into the system's locale archive).
# Runs side by side share LOCALE_DIR: one builds, the others wait for it.
mkdir -p "$locales"
(
  flock 9
  if [ ! -d "$locales/$locale" ]; then
    localedef -i "${locale%%.*}" -f UTF-8 "$locales/$locale" >/dev/null 2>&1 || [ -d "$locales/$locale" ]
  fi
) 9>"$locales/.lock"
# The locale goes only to the Wine processes and to COMMAND, never to this
# shell: bash would try it at once, without LOCPATH, and print a warning.
in_locale=(env LOCPATH="$locales" LC_ALL="$locale")
export WINEDEBUG=-all
if [ "$mode" = make ]; then
  # The prefix and its server outlive this script: no stream of the caller's
  # stays open in them.
  # A prefix that cannot be made says why, and is not marked made: the runs
  # would each make one of their own, or fail one by one.
  export WINEPREFIX=$shared/$locale
  mkdir -p "$WINEPREFIX"
  log=$shared/$locale.log
  if ! "${in_locale[@]}" wineserver -p </dev/null >"$log" 2>&1 ||
    ! "${in_locale[@]}" wine cmd /c exit </dev/null >>"$log" 2>&1 ||
    [ ! -e "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]; then
    cat "$log" >&2
    echo "with_wine.sh: the Wine prefix $WINEPREFIX ($locale) could not be made" >&2
    exit 1
  fi
  touch "$WINEPREFIX/.made"
  exit 0
fi
if [ -n "${SIZEMOD_WINE_PREFIXES:-}" ] && [ -e "$SIZEMOD_WINE_PREFIXES/$locale/.made" ]; then
  export WINEPREFIX=$SIZEMOD_WINE_PREFIXES/$locale
  exec "${in_locale[@]}" "$@"
fi
WINEPREFIX=$(mktemp -d /tmp/sizemod-wine.XXXXXX)
export WINEPREFIX
cleanup() {
  # A second TERM (a timeout's group kill) must not cut this short and leave
  # the server running.
  trap '' TERM INT
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
"${in_locale[@]}" wineserver -p
# The first start creates the prefix (10 to 20 s); its background processes
# keep the streams they were given, so give them none of ours.
"${in_locale[@]}" wine cmd /c exit </dev/null >/dev/null 2>&1 || true
"${in_locale[@]}" "$@"
