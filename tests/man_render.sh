#!/usr/bin/env bash
# man_render.sh PAGE JA_PAGE: the English and the Japanese man page, as the
# build configures them, render with no groff warning through man -l at
# widths 60, 80 and 100, as a terminal shows them (man keeps the formatting
# and this script drops the overstrikes, so that col(1) changes nothing).
# Each page shows the usage banner's lines as the program prints them: no
# gap stretched into them, the ideographic spaces kept. The English page has
# no doubled space after a '?'. In the Japanese page no line holds a space
# between two Japanese characters, after 、 or 。, or doubled before Japanese
# text, and none begins with a particle, 版, つ or 進数 (a word torn from the
# one before it).
set -euo pipefail
page=$1
ja_page=$2
scratch=$(mktemp -d /tmp/sizemod-man.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
# The Japanese page renders under ja_JP.UTF-8, built here privately.
localedef -i ja_JP -f UTF-8 "$scratch/ja_JP.UTF-8" >/dev/null 2>&1 || [ -d "$scratch/ja_JP.UTF-8" ]
status=0
fault() {
  echo "$*"
  status=1
}

# The banner's lines, less its empty ones, as the program prints them.
banner=$(
  cat <<'EOF'
sizemod ver1.0　=== ファイルサイズが指定の数値で割り切れるか ===
Usage: sizemod [-dividesize] (infile)
-dividesize = 0(default) ～ 18446744073709551615 byte
・割り切れる　　　　 　　-> RetCode = 0
・割り切れない　　　 　　-> RetCode = 1
・エラー　　　　　　　　 -> RetCode = 2
EOF
)

render() {  # render PAGE LOCALE WIDTH: the page as a terminal of WIDTH shows it
  LOCPATH=$scratch LC_ALL=$2 MANWIDTH=$3 MAN_KEEP_FORMATTING=1 timeout 20 man -l "$1" 2>&1 |
    perl -CSD -pe 's/.\x08//g'
}

check() {  # check PAGE LOCALE
  local page=$1 locale=$2 width rendered warnings line faults
  warnings=$(groff -K utf8 -T utf8 -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fault "$page: groff warnings: $warnings"
  for width in 60 80 100; do
    rendered=$(render "$page" "$locale" "$width") || {
      fault "$page: man -l failed at width $width"
      continue
    }
    if grep -q "troff" <<<"$rendered"; then
      fault "$page at width $width: $(grep troff <<<"$rendered")"
    fi
    trimmed=$(awk '{ sub(/^ +/, ""); print }' <<<"$rendered")
    while IFS= read -r line; do
      grep -qxF -- "$line" <<<"$trimmed" ||
        fault "$page at width $width: the banner's line is not shown as printed: $line"
    done <<<"$banner"
    # Wherever the page names the banner's first line or a RetCode line, it
    # shows the whole line as printed, with no gap stretched into it.
    faults=$(awk -v banner="$banner" '
      BEGIN { n = split(banner, b, "\n"); for (i = 1; i <= n; i++) shown[b[i]] = 1 }
      /ver1\.0|RetCode = / && !($0 in shown) { print "  " NR ": " $0 }' <<<"$trimmed")
    [ -z "$faults" ] || fault "$page at width $width: the banner stretched or cut:"$'\n'"$faults"
    if [ "$locale" = C.UTF-8 ]; then
      faults=$(grep -n '? \{2\}' <<<"$rendered" || true)
      [ -z "$faults" ] || fault "$page at width $width: two spaces after '?':"$'\n'"$faults"
    else
      # Japanese text takes no space between its characters, but groff turns
      # every line break of the source into one, and a '?' or '.' at a line
      # end into a sentence end with two.
      faults=$(perl -CSD -ne '
        use utf8;
        BEGIN { $j = qr/[\x{3001}-\x{303F}\x{3040}-\x{30FF}\x{3400}-\x{4DBF}\x{4E00}-\x{9FFF}\x{F900}-\x{FAFF}\x{FF01}-\x{FFEF}]/ }
        print "  $.: $_" if /$j +$j|[\x{3001}\x{3002}\x{FF0C}\x{FF0E}] +\S|[.?!] {2,}$j/;
        print "  $.: $_" if /^\s*(?:[はがをにでとのも]|版|つ|進数)/' <<<"$rendered")
      [ -z "$faults" ] || fault "$page at width $width: Japanese text torn or spaced:"$'\n'"$faults"
    fi
  done
}

check "$page" C.UTF-8
check "$ja_page" ja_JP.UTF-8
[ "$status" -ne 0 ] || echo "man pages render at widths 60, 80 and 100"
exit "$status"
