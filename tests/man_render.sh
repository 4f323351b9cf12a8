#!/usr/bin/env bash
# man_render.sh PAGE JA_PAGE: the English and the Japanese man page, as the
# build configures them, render with no groff warning through man -l at
# widths 60, 80 and 100, as a terminal shows them (man keeps the formatting
# and this script drops the overstrikes, so that col(1) changes nothing).
# Each page shows the usage banner's lines as the program prints them: no
# gap stretched into them, the ideographic spaces kept. The English page has
# no doubled space after a '?'. In the Japanese page no line holds a space
# between two Japanese characters, after 、 or 。, or doubled before Japanese
# text, and none begins with a particle, から, まで, より, 版, つ or 進数 (a
# word torn from the one before it); no 「…」 that quotes one of the tool's
# error texts is split across two lines, nor any of the names in
# kept_whole below. At width 80 no line of either page is wider than 80
# columns (an example line runs past the edge, where prose is wrapped), and
# no line of the Japanese page's prose that a line of the same paragraph
# follows is shorter than two thirds of that width (a chunk held together
# too long to fit pushed to the next line). whatis and apropos read each
# page's NAME line whole: lexgrog gives it as the page writes it, and apropos
# finds each page by a phrase of it in an index mandb builds here.
set -euo pipefail
page=$1
ja_page=$2
# What this needs, each with the Debian package that has it.
missing=""
for tool in groff:groff-base man:man-db localedef:libc-bin perl:perl-base; do
  command -v "${tool%%:*}" >/dev/null || missing+=" ${tool%%:*} (${tool#*:})"
done
[ -e /usr/share/i18n/locales/ja_JP ] || missing+=" the ja_JP locale's source (locales)"
if [ -n "$missing" ]; then
  echo "man_render.sh: missing:$missing"
  exit 1
fi
scratch=$(mktemp -d /tmp/sizemod-man.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
# The Japanese page renders under ja_JP.UTF-8, built here privately.
localedef -i ja_JP -f UTF-8 "$scratch/ja_JP.UTF-8" >/dev/null 2>&1 || [ -d "$scratch/ja_JP.UTF-8" ] || {
  echo "man_render.sh: localedef cannot build ja_JP.UTF-8"
  exit 1
}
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
# The tool's error texts, as the Japanese page lists them (docs_test checks
# that list against the catalogue).
error_texts=$(sed -n 's/^\.B "error(2):\(.*\)"$/\1/p' "$ja_page")
[ -n "$error_texts" ] || fault "$ja_page: no error(2): texts found in its list"
# Names the Japanese page never splits across two lines.
kept_whole=$(
  cat <<'EOF'
Windows 7 から 11
Windows 10
Windows Terminal
U+301C WAVE DASH
U+2212 MINUS SIGN
No such file or directory
chcp 65001
Symbolic Link Effects on File Systems Functions
クライアント版 Windows
EOF
)
# The Japanese page's example lines, as shown, without their indent: they
# are not prose.
ja_examples=$(awk '$0 == ".EX" { on = 1; next } $0 == ".EE" { on = 0 } on' "$ja_page" |
  sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\(dq/"/g' -e 's/\\e/\\/g' -e 's/\\~/ /g' -e 's/\\&//g' -e 's/^ *//')
# Display width counts East Asian wide characters as two columns.
width_perl='
  use utf8;
  my $wide = qr/[\x{1100}-\x{115F}\x{2E80}-\x{303E}\x{3040}-\x{A4CF}\x{AC00}-\x{D7A3}\x{F900}-\x{FAFF}\x{FE30}-\x{FE4F}\x{FF00}-\x{FF60}\x{FFE0}-\x{FFE6}]/;
  sub width { my $n = 0; $n += /$wide/ ? 2 : 1 for split //, $_[0]; $n }'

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
    if [ "$width" -eq 80 ]; then
      faults=$(perl -CSD -ne "$width_perl"'
        chomp; print "  $.: $_\n" if width($_) > 80' <<<"$rendered")
      [ -z "$faults" ] || fault "$page at width 80: lines wider than 80 columns:"$'\n'"$faults"
    fi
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
        print "  $.: $_" if /^\s*(?:[はがをにでとのも]|から|まで|より|版|つ|進数)/' <<<"$rendered")
      [ -z "$faults" ] || fault "$page at width $width: Japanese text torn or spaced:"$'\n'"$faults"
      # A quoted error text is read as one: 「書式が違います」, never
      # 「書式が / 違います」.
      faults=$(TEXTS=$error_texts perl -CSD -0777 -ne '
        use utf8;
        BEGIN { utf8::decode(my $texts = $ENV{TEXTS}); %text = map { $_ => 1 } split /\n/, $texts }
        while (/「([^」]*\n[^」]*)」/g) {
          (my $q = $1) =~ s/\s*\n\s*//g;
          print "  「$q」\n" if $text{$q};
        }' <<<"$rendered")
      [ -z "$faults" ] || fault "$page at width $width: an error text split across lines:"$'\n'"$faults"
      faults=$(NAMES=$kept_whole perl -CSD -0777 -ne '
        use utf8;
        BEGIN { utf8::decode(my $names = $ENV{NAMES}); @names = split /\n/, $names }
        my @l = map { s/^\s+//r } split /\n/;
        for my $i (0 .. $#l - 1) {
          for my $name (@names) {
            print "  $l[$i] / $l[$i + 1]\n"
              if index("$l[$i] $l[$i + 1]", $name) >= 0 && index($l[$i], $name) < 0 && index($l[$i + 1], $name) < 0;
          }
        }' <<<"$rendered")
      [ -z "$faults" ] || fault "$page at width $width: a name split across lines:"$'\n'"$faults"
      if [ "$width" -eq 80 ]; then
        # A bullet's first line is indented as the lines that follow it.
        faults=$(EXAMPLES=$ja_examples perl -CSD -0777 -ne "$width_perl"'
          BEGIN { utf8::decode(my $ex = $ENV{EXAMPLES}); %example = map { $_ => 1 } split /\n/, $ex }
          sub indent { $_[0] =~ /^( *(?:\x{2022} )?)/; width($1) }
          my @l = split /\n/;
          for my $i (0 .. $#l - 1) {
            my ($text, $next) = map { s/^\s+//r } @l[$i, $i + 1];
            next if $text eq "" || $next eq "" || $example{$text} || $next =~ /^対処:/;
            next if indent($l[$i]) != indent($l[$i + 1]);
            printf "  %d: %s\n", $i + 1, $l[$i] if width($l[$i]) < 80 * 2 / 3;
          }' <<<"$rendered")
        [ -z "$faults" ] || fault "$page at width 80: prose lines cut short:"$'\n'"$faults"
      fi
    fi
  done
}

check "$page" C.UTF-8
check "$ja_page" ja_JP.UTF-8

# The NAME line, as the page writes it (\- is the hyphen whatis shows).
name_line() { awk '/^\.SH / { n = NR } n && NR == n + 1 { print; exit }' "$1" | sed 's/\\-/-/g'; }
mkdir -p "$scratch/manpath/man1" "$scratch/manpath/ja/man1"
cp "$page" "$scratch/manpath/man1/sizemod.1"
cp "$ja_page" "$scratch/manpath/ja/man1/sizemod.1"
timeout 20 mandb -q -c "$scratch/manpath" >/dev/null 2>&1 || fault "mandb cannot index the pages"
for entry in "$page:man1:whole multiple" "$ja_page:ja/man1:ファイルサイズ"; do
  IFS=: read -r source folder phrase <<<"$entry"
  line=$(name_line "$source")
  got=$(lexgrog "$source" 2>&1) || true
  [ "$got" = "$source: \"$line\"" ] || fault "$source: lexgrog reads the NAME line as"$'\n'"  $got"$'\n'"where the page has"$'\n'"  $line"
  got=$(LC_ALL=C.UTF-8 timeout 10 apropos -l -M "$scratch/manpath/${folder%man1}" "$phrase" 2>&1) || true
  [ "$got" = "sizemod (1)          - ${line#sizemod - }" ] || fault "apropos '$phrase' finds: $got"
done
[ "$status" -ne 0 ] || echo "man pages render at widths 60, 80 and 100; whatis and apropos read their NAME lines"
exit "$status"
