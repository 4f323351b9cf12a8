#!/usr/bin/env bash
# sign_test.sh DIST: the signing step, with a throwaway CA, code-signing
# certificate and OpenPGP key, and a throwaway SoftHSM2 token holding the
# same code-signing key and certificate, all made in this test's own folder
# and removed with it.
#
# DIST is an unsigned build of the packages (cmake/scripts/package.sh) of this
# tree as it is, with the same SOURCE_DATE_EPOCH, if one is set. A copy of
# this tree builds them twice more: signed with the key in a PKCS#12 file,
# and signed from the token (its certificate taken from the token too) with
# a time-stamp server (a local one, for the same CA). Then:
# - a missing file, a wrong password or PIN, a PIN or password file of two
#   lines (the first the right one), a module that does not load, a
#   URI that names no token, key or certificate, a certificate of another
#   key, or a key gpg lacks stops cmake/scripts/package.sh with one line
#   saying so, and leaves an existing dist/ as it was; a time-stamp server
#   that does not answer stops it while signing, and leaves dist/ as it was
#   too, with nothing of the half-signed release beside it; a two-line PIN
#   or password file is refused before any process opens the key or loads
#   the token's module (strace: every file opened), and the one line is read
#   alike with a line end of LF, of CR LF or none;
# - no command line of a signing run holds the password or the PIN (every
#   program each run starts is traced);
# - each sizemod.exe and check_records.ps1, in every package, and each .msi
#   passes osslsigncode verify against the CA, and fails it with one byte
#   changed; after the certificate's end, those signed with the time-stamp
#   server still pass it and the others fail it; SHA256SUMS.asc passes gpg
#   --verify, and each RPM rpm -K with the key imported, and each fails
#   with one byte changed;
# - each signed file differs from DIST's only by signatures: a .exe or .ps1
#   without its own (osslsigncode remove-signature) is DIST's byte for byte,
#   and every other file in each package is DIST's; an .msi holds every
#   table and stream that the unsigned build of the same folder holds, and
#   the signature beside them;
# - tests/package_test.sh passes the packages signed with the file key (the
#   .msi files install and uninstall under Wine); each signed program keeps
#   to the imports and size that the unsigned one does, and starts under
#   Wine and answers as the program does. As it is the unsigned program with
#   a signature added, the Wine tables, which the unsigned one passes, are
#   not run on it again.
set -euo pipefail
dist=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d /tmp/sizemod-sign.XXXXXX)
export GNUPGHOME=$scratch/gnupg SOFTHSM2_CONF=$scratch/softhsm2.conf
tsa_pid=""
cleanup() {
  [ -z "$tsa_pid" ] || kill "$tsa_pid" 2>/dev/null || true
  gpgconf --kill all 2>/dev/null || true
  wait
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "$*"
  exit 1
}

# --- The throwaway keys -------------------------------------------------------
keys=$scratch/keys
mkdir -p "$keys" && chmod 700 "$keys"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/ca.key" -out "$keys/ca.pem" -days 4 \
  -subj "/CN=sizemod test CA" -addext basicConstraints=critical,CA:TRUE \
  -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout "$keys/signer.key" -out "$keys/signer.csr" \
  -subj "/CN=sizemod test publisher" 2>/dev/null
printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature extendedKeyUsage=codeSigning \
  >"$keys/signer.ext"
openssl x509 -req -in "$keys/signer.csr" -CA "$keys/ca.pem" -CAkey "$keys/ca.key" -CAcreateserial \
  -days 1 -extfile "$keys/signer.ext" -out "$keys/signer.pem" 2>/dev/null
# The time-stamp authority's certificate, from the same CA, outlives the
# signer's.
openssl req -newkey rsa:2048 -nodes -keyout "$keys/tsa.key" -out "$keys/tsa.csr" \
  -subj "/CN=sizemod test time-stamp authority" 2>/dev/null
printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature \
  extendedKeyUsage=critical,timeStamping >"$keys/tsa.ext"
openssl x509 -req -in "$keys/tsa.csr" -CA "$keys/ca.pem" -CAkey "$keys/ca.key" -CAcreateserial \
  -days 4 -extfile "$keys/tsa.ext" -out "$keys/tsa.pem" 2>/dev/null
echo 'a throwaway password' >"$keys/password"
echo 'not the password' >"$keys/wrong-password"
# The same one line with a CR LF line end (which openssl alone would read
# as part of the password) and with none; and with a second line after it.
printf 'a throwaway password\r\n' >"$keys/password-crlf"
printf 'a throwaway password' >"$keys/password-bare"
printf 'a throwaway password\nanother line\n' >"$keys/password-two-lines"
openssl pkcs12 -export -inkey "$keys/signer.key" -in "$keys/signer.pem" -certfile "$keys/ca.pem" \
  -passout "file:$keys/password" -out "$keys/signer.p12"
# A day after the certificate's end, in seconds since 1970.
expired=$(($(date -d "$(openssl x509 -in "$keys/signer.pem" -noout -enddate | cut -d= -f2)" +%s) + 86400))
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --gen-key 2>/dev/null <<'KEY'
%no-protection
Key-Type: eddsa
Key-Curve: ed25519
Key-Usage: sign
Name-Real: sizemod test publisher
Name-Email: publisher@sizemod.invalid
Expire-Date: 1d
%commit
KEY
fingerprint=$(gpg --list-keys --with-colons 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
gpg --armor --export "$fingerprint" >"$keys/publisher.asc"

# A certificate of another key.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/other.key" -out "$keys/other.pem" -days 1 \
  -subj "/CN=sizemod test other publisher" 2>/dev/null

# --- The throwaway token --------------------------------------------------------
# SoftHSM2, its tokens in this test's folder, with the signer's key and
# certificate on one.
module=""
for m in /usr/lib/softhsm/libsofthsm2.so /usr/lib/*/softhsm/libsofthsm2.so; do
  [ -f "$m" ] && { module=$m; break; }
done
[ -n "$module" ] || fail "no SoftHSM2 module (Debian: apt-get install softhsm2)"
mkdir "$scratch/tokens"
printf '%s\n' "directories.tokendir = $scratch/tokens" "objectstore.backend = file" "log.level = ERROR" \
  >"$SOFTHSM2_CONF"
# A PIN found nowhere else, so that a trace that holds it shows a leak.
pin=$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')
echo "$pin" >"$keys/pin"
echo 0000 >"$keys/wrong-pin"
# The right PIN on the first line, then an empty one.
printf '%s\n\n' "$pin" >"$keys/pin-two-lines"
# Setting the token up takes the PIN on command lines; signing must not.
softhsm2-util --init-token --free --label publisher --pin "$pin" --so-pin "$pin" >/dev/null
openssl pkcs8 -topk8 -nocrypt -in "$keys/signer.key" -out "$keys/signer.pk8"
softhsm2-util --import "$keys/signer.pk8" --token publisher --label signing --id 01 --pin "$pin" >/dev/null
GNUTLS_PIN=$pin p11tool --provider "$module" --login --write --load-certificate "$keys/signer.pem" \
  --label signing --id 01 'pkcs11:token=publisher' >"$scratch/p11tool.log" 2>&1 ||
  fail "the certificate did not go onto the token: $(cat "$scratch/p11tool.log")"
token_key='pkcs11:token=publisher;object=signing;type=private'
token_cert='pkcs11:token=publisher;object=signing;type=cert'

# --- A copy of the tree, which builds the packages -----------------------------
tree=$scratch/tree
mkdir "$tree"
(cd "$root" && tar --exclude='./build*' --exclude=./dist --exclude=./dist.new --exclude=./dist.old -cf - .) | tar -xf - -C "$tree"
unset "${!SIZEMOD_SIGN_@}"
# cmake/scripts/package.sh's default timestamp, which DIST was built with too; the
# .msi rebuilt below takes it as well.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$tree" log -1 --format=%ct 2>/dev/null || stat -c %Y "$tree/CMakeLists.txt")
fi
export SOURCE_DATE_EPOCH
# package KEY=VALUE...: cmake/scripts/package.sh in the copy, with those settings;
# its output in $scratch/package.log. traced KEY=VALUE...: the same, with
# every program it starts traced, their command lines in $scratch/exec.trace.
package() {
  (cd "$tree" && env "$@" bash cmake/scripts/package.sh) >"$scratch/package.log" 2>&1
}
traced() {
  (cd "$tree" && env "$@" strace -f -qq --seccomp-bpf -s 65536 -e trace=execve -o "$scratch/exec.trace" \
    bash cmake/scripts/package.sh) >"$scratch/package.log" 2>&1
}
# off_command_lines SECRET: the traced run signed with osslsigncode, which
# was given the secret's file, and no command line held SECRET.
off_command_lines() {
  grep -q '^[0-9]* *execve("[^"]*/osslsigncode", \["osslsigncode", "sign", .*"-readpass"' "$scratch/exec.trace" ||
    fail "the trace shows no osslsigncode sign ... -readpass: $(grep -c execve "$scratch/exec.trace") programs traced"
  ! grep -qF -- "$1" "$scratch/exec.trace" ||
    fail "a command line held the secret: $(grep -m 1 -F -- "$1" "$scratch/exec.trace")"
  echo "no command line of the $(grep -c 'execve(' "$scratch/exec.trace") that the signing run started held the secret"
}

# Each fault stops the step with exit code 1 and a line naming it, and
# leaves an existing dist/ as it was. For those found before anything is
# built, that line is all the step writes; the last fails while signing,
# after the POSIX packages are built, and leaves no dist.new/ behind.
token="SIZEMOD_SIGN_PKCS11_MODULE=$module SIZEMOD_SIGN_KEY=$token_key SIZEMOD_SIGN_CERTS=$token_cert"
pin_file="SIZEMOD_SIGN_PASSWORD_FILE=$keys/pin"
faults=(
  "before|no such file|SIZEMOD_SIGN_PKCS12=$keys/missing.p12 SIZEMOD_SIGN_PASSWORD_FILE=$keys/password"
  "before|no such file|SIZEMOD_SIGN_PKCS12=$keys/signer.p12 SIZEMOD_SIGN_PASSWORD_FILE=$keys/missing"
  "before|wrong password|SIZEMOD_SIGN_PKCS12=$keys/signer.p12 SIZEMOD_SIGN_PASSWORD_FILE=$keys/wrong-password"
  "before|password-two-lines has 2 lines|SIZEMOD_SIGN_PKCS12=$keys/signer.p12 SIZEMOD_SIGN_PASSWORD_FILE=$keys/password-two-lines"
  "before|password-two-lines has 2 lines|SIZEMOD_SIGN_KEY=$keys/signer.key SIZEMOD_SIGN_CERTS=$keys/signer.pem SIZEMOD_SIGN_PASSWORD_FILE=$keys/password-two-lines"
  "before|wrong password|SIZEMOD_SIGN_PKCS12=$keys/signer.p12"
  "before|not a key|SIZEMOD_SIGN_KEY=$keys/signer.p12 SIZEMOD_SIGN_CERTS=$keys/signer.pem"
  "before|no such file|SIZEMOD_SIGN_KEY=$keys/signer.key SIZEMOD_SIGN_CERTS=$keys/missing.pem"
  "before|is not the key's|SIZEMOD_SIGN_KEY=$keys/signer.key SIZEMOD_SIGN_CERTS=$keys/other.pem"
  "before|no secret key|SIZEMOD_SIGN_GPG_KEY=0000000000000000000000000000000000000000"
  "before|SIZEMOD_SIGN_PKCS11_MODULE=$keys/missing.so: no such file|$token $pin_file SIZEMOD_SIGN_PKCS11_MODULE=$keys/missing.so"
  "before|does not load as a PKCS#11 module|$token $pin_file SIZEMOD_SIGN_PKCS11_MODULE=$keys/signer.pem"
  "before|wrong PIN|$token SIZEMOD_SIGN_PASSWORD_FILE=$keys/wrong-pin"
  "before|pin-two-lines has 2 lines|$token SIZEMOD_SIGN_PASSWORD_FILE=$keys/pin-two-lines"
  "before|no key at|$token $pin_file SIZEMOD_SIGN_KEY=pkcs11:token=nosuch;object=signing;type=private"
  "before|no key at|$token $pin_file SIZEMOD_SIGN_KEY=pkcs11:token=publisher;object=nosuch;type=private"
  "before|no certificate at|$token $pin_file SIZEMOD_SIGN_CERTS=pkcs11:token=publisher;object=nosuch;type=cert"
  "before|is not the key's|$token $pin_file SIZEMOD_SIGN_CERTS=$keys/other.pem"
  "signing|osslsigncode could not sign|SIZEMOD_SIGN_PKCS12=$keys/signer.p12 SIZEMOD_SIGN_PASSWORD_FILE=$keys/password-bare SIZEMOD_SIGN_TIMESTAMP=http://127.0.0.1:9/"
)
for case in "${faults[@]}"; do
  IFS='|' read -r when said settings <<<"$case"
  read -ra settings <<<"$settings"
  rm -rf "$tree/dist"
  mkdir "$tree/dist"
  echo 'an earlier build' >"$tree/dist/SHA256SUMS"
  status=0
  package "${settings[@]}" || status=$?
  log=$(cat "$scratch/package.log")
  [ "$status" = 1 ] || fail "${settings[*]}: exit code $status, not 1; it wrote: $log"
  grep "^cmake/scripts/package.sh: " <<<"$log" | grep -qF -- "$said" ||
    fail "${settings[*]}: no line saying \"$said\"; it wrote: $log"
  [ "$(ls "$tree/dist")" = SHA256SUMS ] && [ "$(cat "$tree/dist/SHA256SUMS")" = 'an earlier build' ] ||
    fail "${settings[*]}: the earlier dist/ changed: $(ls "$tree/dist" 2>&1)"
  [ ! -e "$tree/dist.new" ] || fail "${settings[*]}: left $tree/dist.new: $(ls "$tree/dist.new")"
  if [ "$when" = before ]; then
    [ "$(wc -l <<<"$log")" = 1 ] || fail "${settings[*]}: more than one line: $log"
    echo "stopped, dist/ as it was: $log"
  else
    echo "stopped while signing, dist/ as it was: $(grep -m 1 '^cmake/scripts/package.sh: ' <<<"$log")"
  fi
done

# A PIN or password file with a second line is refused before any tool
# reads the key or loads the token's module, where the PIN would be tried
# (C_Login): the trace of every file each process opens shows neither the
# key, nor the module, nor the token's files. The wrong PIN's run, traced
# the same way, loads the module and reads the token: the trace sees it.
# opened KEY=VALUE...: cmake/scripts/package.sh in the copy with those
# settings, stopped with exit code 1; the files its processes opened, in
# $scratch/open.trace.
opened() {
  local status=0
  (cd "$tree" && env "$@" strace -f -qq -e trace=open,openat,execve -o "$scratch/open.trace" \
    bash cmake/scripts/package.sh) >"$scratch/package.log" 2>&1 || status=$?
  [ "$status" = 1 ] || fail "$*: exit code $status, not 1: $(cat "$scratch/package.log")"
}
# touched FILE...: the lines of $scratch/open.trace that open one of FILE
# or a file in it.
touched() {
  local file
  for file; do grep -F -e "\"$file\"" -e "\"$file/" "$scratch/open.trace" || true; done
}
opened $token SIZEMOD_SIGN_PASSWORD_FILE="$keys/wrong-pin"
[ -n "$(touched "$module")" ] && [ -n "$(touched "$scratch/tokens")" ] ||
  fail "the wrong PIN's trace shows no open of $module and $scratch/tokens: $(grep -c . "$scratch/open.trace") lines"
opened $token SIZEMOD_SIGN_PASSWORD_FILE="$keys/pin-two-lines"
[ -z "$(touched "$module" "$scratch/tokens")" ] ||
  fail "a two-line PIN file: the token was reached: $(touched "$module" "$scratch/tokens" | head -n 3)"
echo "a two-line PIN file: the module is not loaded and the token not read (the wrong PIN's run does both)"
opened SIZEMOD_SIGN_PKCS12="$keys/signer.p12" SIZEMOD_SIGN_PASSWORD_FILE="$keys/password-two-lines"
[ -z "$(touched "$keys/signer.p12")" ] || fail "a two-line password file: the key was read: $(touched "$keys/signer.p12" | head -n 3)"
echo "a two-line password file: no process opens the key"

# --- A time-stamp server ---------------------------------------------------------
# A time-stamp authority on a port of this machine: each request that
# osslsigncode posts, answered by openssl ts -reply.
cat >"$keys/tsa.cnf" <<TSA
[tsa]
default_tsa = tsa_config
[tsa_config]
serial = $keys/tsa.serial
signer_cert = $keys/tsa.pem
signer_key = $keys/tsa.key
certs = $keys/ca.pem
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256
accuracy = secs:1
ess_cert_id_alg = sha256
TSA
echo 01 >"$keys/tsa.serial"
timeout 600 python3 -c '
import http.server, subprocess, sys
class Answer(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers["Content-Length"]))
        reply = subprocess.run(["openssl", "ts", "-reply", "-config", sys.argv[1], "-queryfile", "/dev/stdin",
                                "-out", "/dev/stdout"], input=query, capture_output=True, check=True).stdout
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Answer)
with open(sys.argv[2], "w") as port:
    print(server.server_port, file=port)
server.serve_forever()
' "$keys/tsa.cnf" "$scratch/tsa.port" >"$scratch/tsa.log" 2>&1 &
tsa_pid=$!
for _ in $(seq 50); do [ -s "$scratch/tsa.port" ] && break; sleep 0.1; done
[ -s "$scratch/tsa.port" ] || fail "the time-stamp authority did not start: $(cat "$scratch/tsa.log")"

# --- The two signed builds ---------------------------------------------------------
traced SIZEMOD_SIGN_PKCS12="$keys/signer.p12" SIZEMOD_SIGN_PASSWORD_FILE="$keys/password-crlf" \
  SIZEMOD_SIGN_GPG_KEY="$fingerprint" || fail "signed build failed: $(cat "$scratch/package.log")"
off_command_lines "$(head -n 1 "$keys/password")"
mv "$tree/dist" "$scratch/file-key"
traced SIZEMOD_SIGN_PKCS11_MODULE="$module" SIZEMOD_SIGN_KEY="$token_key" SIZEMOD_SIGN_CERTS="$token_cert" \
  SIZEMOD_SIGN_PASSWORD_FILE="$keys/pin" SIZEMOD_SIGN_GPG_KEY="$fingerprint" \
  SIZEMOD_SIGN_TIMESTAMP="http://127.0.0.1:$(cat "$scratch/tsa.port")/" ||
  fail "signed build from the token failed: $(cat "$scratch/package.log")"
off_command_lines "$pin"
mv "$tree/dist" "$scratch/token"

# tampered FILE OFFSET: a copy of FILE with the byte at OFFSET changed.
tampered() {
  local out byte
  out=$scratch/tampered-$(basename "$1")
  cp "$1" "$out"
  byte=$(od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' ')
  printf "\\x$(printf %02x $((byte ^ 1)))" | dd of="$out" bs=1 seek="$2" conv=notrunc status=none
  echo "$out"
}
# authenticode FILE OFFSET TIMESTAMPED: FILE verifies against the test CA,
# and no more with the byte at OFFSET changed; after the certificate's end,
# it verifies if TIMESTAMPED is 1, and does not if it is 0.
authenticode() {
  local file=$1 offset=$2 status=0
  osslsigncode verify -CAfile "$keys/ca.pem" -TSA-CAfile "$keys/ca.pem" -in "$file" >"$scratch/verify.log" 2>&1 ||
    fail "$file: osslsigncode verify failed: $(cat "$scratch/verify.log")"
  ! osslsigncode verify -CAfile "$keys/ca.pem" -TSA-CAfile "$keys/ca.pem" -in "$(tampered "$file" "$offset")" \
    >/dev/null 2>&1 || fail "$file, byte $offset changed: osslsigncode verify passed"
  osslsigncode verify -CAfile "$keys/ca.pem" -TSA-CAfile "$keys/ca.pem" -time "$expired" -in "$file" \
    >"$scratch/verify.log" 2>&1 || status=1
  [ "$status" != "$3" ] ||
    fail "$file: osslsigncode verify after the certificate's end: $([ "$3" = 1 ] && echo "failed: $(cat "$scratch/verify.log")" || echo passed)"
}

# unpack PACKAGE DIR: the files PACKAGE holds, into DIR; a .deb's control
# files in DIR/DEBIAN, its md5sums checked against the files and then left
# out, as is Installed-Size (a signed script is longer).
unpack() {
  mkdir -p "$2"
  case $1 in
  *.zip) unzip -q "$1" -d "$2" ;;
  *.tar.gz) tar -xzf "$1" -C "$2" ;;
  *.rpm) (cd "$2" && rpm2cpio "$1" | cpio -idm --quiet) ;;
  *.deb)
    dpkg-deb -x "$1" "$2"
    dpkg-deb -e "$1" "$2/DEBIAN"
    (cd "$2" && md5sum --quiet -c DEBIAN/md5sums) || fail "${1##*/}: its md5sums are not those of its files"
    rm "$2/DEBIAN/md5sums"
    sed -i '/^Installed-Size:/d' "$2/DEBIAN/control"
    ;;
  esac
}

# same_but_signed UNSIGNED SIGNED NAME TIMESTAMPED: the two folders hold the
# same files, and the same bytes but in the programs and scripts, each of
# which verifies (authenticode) and is, without its signature, the unsigned one.
same_but_signed() {
  local unsigned=$1 signed=$2 name=$3 f offset stripped
  diff -r -x sizemod.exe -x '*.ps1' "$unsigned" "$signed" >"$scratch/tree.diff" ||
    fail "$name: the signed build's differs from the unsigned one's in more than its signatures: $(head -n 20 "$scratch/tree.diff")"
  [ "$(cd "$unsigned" && find . -name sizemod.exe -o -name '*.ps1' | sort)" = \
    "$(cd "$signed" && find . -name sizemod.exe -o -name '*.ps1' | sort)" ] ||
    fail "$name: the signed build's programs and scripts are not the unsigned one's"
  while IFS= read -r f; do
    # A byte of the program's DOS header, or of the script's text.
    case $f in *.exe) offset=1024 ;; *) offset=10 ;; esac
    authenticode "$signed/$f" "$offset" "$4"
    stripped=$scratch/stripped.${f##*.}
    osslsigncode remove-signature -in "$signed/$f" -out "$stripped" >/dev/null
    cmp -s "$stripped" "$unsigned/$f" || fail "$name: $f without its signature is not the unsigned one"
    rm "$stripped"
    signed_files+=("$name/$f")
  done < <(cd "$signed" && find . -type f \( -name sizemod.exe -o -name '*.ps1' \) | sed 's|^\./||' | sort)
}

# shellcheck source=cmake/scripts/msi.sh
source "$root/cmake/scripts/msi.sh"
version=$(cat "$tree/build/package-posix/version.txt")
rpmdb=$scratch/rpmdb
mkdir "$rpmdb"
rpm --dbpath "$rpmdb" --import "$keys/publisher.asc"
programs=()  # each signed sizemod.exe, unpacked

# check_release SIGNED TIMESTAMPED: the signed build in SIGNED, against DIST.
check_release() {
  local signed=$1 timestamped=$2 work f name arch msi m signature signed_files=()
  work=$scratch/check-${signed##*/}
  mkdir "$work"
  [ "$(cd "$signed" && ls | sort)" = "$(cd "$dist" && { ls; echo SHA256SUMS.asc; } | sort)" ] ||
    fail "the signed build holds $(cd "$signed" && ls | tr '\n' ' '), the unsigned one $(cd "$dist" && ls | tr '\n' ' ')"
  (cd "$signed" && sha256sum --quiet -c SHA256SUMS) || fail "$signed: sha256sum -c SHA256SUMS failed"

  # Every package's files, the programs and scripts aside, are the unsigned one's.
  for f in "$dist"/*.zip "$dist"/*.tar.gz "$dist"/*.deb "$dist"/*.rpm; do
    name=${f##*/}
    unpack "$f" "$work/unsigned/$name"
    unpack "$signed/$name" "$work/signed/$name"
    same_but_signed "$work/unsigned/$name" "$work/signed/$name" "$name" "$timestamped"
  done
  echo "${signed##*/}: each package holds the unsigned one's files; its programs and scripts" \
    "(${#signed_files[@]}) verify, fail with a byte changed, and without their signatures are the unsigned ones"

  # The .msi: built from the signed zip's folder, as cmake/scripts/package.sh
  # does, it is the signed one less its signature stream. The cabinet inside
  # keeps each file's time, which the zip holds only to 2 s: every time is
  # set to SOURCE_DATE_EPOCH again, as cmake/scripts/package.sh sets it.
  for f in "$dist"/*.zip; do
    name=$(basename "$f" .zip)
    arch=${name##*-}
    programs+=("$work/signed/$name.zip/$name/sizemod.exe")
    msi=$signed/$name.msi
    find "$work/signed/$name.zip/$name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    authenticode "$msi" "$(($(grep -obUa MSCF "$msi" | head -n 1 | cut -d: -f1) + 200))" "$timestamped"
    make_msi "$arch" "$version" "$work/signed/$name.zip/$name" "$work/$name.msi"
    for m in signed:"$msi" unsigned:"$work/$name.msi"; do
      mkdir "$work/$name-${m%%:*}.dump"
      (cd "$work/$name-${m%%:*}.dump" && msidump -s -t "${m#*:}" >/dev/null && msiinfo suminfo "${m#*:}" >suminfo)
    done
    # The signature's stream, whose name begins with the byte 5.
    signature=$work/$name-signed.dump/_Streams/$'\005'DigitalSignature
    [ -f "$signature" ] || fail "$name.msi: no DigitalSignature stream"
    rm "$signature"
    diff -r "$work/$name-unsigned.dump" "$work/$name-signed.dump" >"$scratch/msi.diff" ||
      fail "$name.msi differs from its unsigned build by more than its signature: $(cat "$scratch/msi.diff")"
    echo "$name.msi: verifies, and is its unsigned build with a signature added"
  done

  # The RPMs: rpm -K with the key imported; their headers the unsigned ones'
  # but for the signature and the sizes.
  for f in "$signed"/*.rpm; do
    out=$(rpm --dbpath "$rpmdb" -K "$f") || fail "rpm -K $f: $out"
    [ "$out" = "$f: digests signatures OK" ] || fail "rpm -K: $out"
    ! rpm --dbpath "$rpmdb" -K "$(tampered "$f" $(($(stat -c %s "$f") - 100)))" >/dev/null 2>&1 ||
      fail "$f, one byte changed: rpm -K passed"
    diff <(rpm -qpil "$dist/${f##*/}" 2>/dev/null | grep -v -e '^Signature' -e '^Size') \
      <(rpm --dbpath "$rpmdb" -qpil "$f" 2>/dev/null | grep -v -e '^Signature' -e '^Size') >"$scratch/rpm.diff" ||
      fail "${f##*/}: its header is not the unsigned one's: $(cat "$scratch/rpm.diff")"
    echo "${f##*/}: rpm -K: signatures OK"
  done

  gpg --status-fd 1 --verify "$signed/SHA256SUMS.asc" "$signed/SHA256SUMS" 2>/dev/null |
    grep -q "^\[GNUPG:\] VALIDSIG $fingerprint " || fail "gpg --verify SHA256SUMS.asc SHA256SUMS failed"
  ! gpg --verify "$signed/SHA256SUMS.asc" "$(tampered "$signed/SHA256SUMS" 0)" 2>/dev/null ||
    fail "SHA256SUMS, one byte changed: gpg --verify passed"
  echo "SHA256SUMS.asc: gpg --verify passes, and fails for a changed SHA256SUMS"
}
check_release "$scratch/file-key" 0
echo "file key: after the certificate's end, no signature verifies"
check_release "$scratch/token" 1
echo "token, timestamped: every signature verifies after the certificate's end"

# --- The signed packages as the unsigned ones are tested ------------------------
# rpmlint checks a signature with rpm -K, against rpm's own database: here
# the one the test key is in, named in the .rpmmacros of a HOME of its own.
mkdir "$scratch/home"
echo "%_dbpath $rpmdb" >"$scratch/home/.rpmmacros"
# The copy's own builds made them.
HOME=$scratch/home bash "$root/tests/package_test.sh" "$scratch/file-key" "$tree"/build/package-{posix,linux-*,windows-*}

# --- Each signed program: its imports and size, and one start under Wine ---------
for exe in "${programs[@]}"; do
  bash "$root/tests/win/check_exe.sh" "$exe"
done
head -c 2048 /dev/zero >"$scratch/data.bin"
# The texts, in code page 932 with CR LF line ends, as the program writes them there.
printf '対象ファイルサイズ 2048bytes/レコードサイズ 512bytes\r\nReturnCode(0)\r\n' | iconv -f UTF-8 -t CP932 \
  >"$scratch/expected"
(cd "$scratch" && timeout 300 bash "$root/tests/win/with_wine.sh" "$scratch/locales" ja_JP.UTF-8 bash -c '
  for exe; do
    status=0
    wine "$exe" -512 data.bin 2>"$exe.err" </dev/null >"$exe.out" || status=$?
    echo "$status" >"$exe.status"
  done' _ "${programs[@]}") || fail "the Wine run failed"
for exe in "${programs[@]}"; do
  [ "$(cat "$exe.status")" = 0 ] && [ ! -s "$exe.out" ] && cmp -s "$scratch/expected" "$exe.err" ||
    fail "$exe under Wine: exit code $(cat "$exe.status"), not 0, or its texts are not the expected ones:" \
      "$(od -c "$exe.err" | head -n 5)"
done
echo "each signed program (${#programs[@]}) starts under Wine, with exit code 0 and the expected texts"
