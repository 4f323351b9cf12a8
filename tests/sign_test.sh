#!/usr/bin/env bash
# sign_test.sh DIST [WINDOWS-BUILD...]: the signing step, with a throwaway
# code-signing certificate (and its CA) and OpenPGP key made in this test's
# own folder, and removed with it.
#
# DIST is an unsigned build of the packages (cmake/scripts/package.sh) of this
# tree as it is, with the same SOURCE_DATE_EPOCH, if one is set. A copy of
# this tree builds them once more with those keys, and then:
# - a missing key file, a wrong password, a key gpg lacks or a time-stamp
#   server that does not answer stops cmake/scripts/package.sh with a message saying
#   so, and leaves no dist/;
# - each sizemod.exe (in each zip) and each .msi passes osslsigncode verify
#   against the CA, and fails it with one byte changed, or on a date past the
#   certificate's end, unless signed with a time-stamp server (a local one,
#   for the same CA); SHA256SUMS.asc passes gpg --verify, and each RPM
#   rpm -K with the key imported, and each fails with one byte changed;
# - each signed file differs from DIST's only by its signature: the .exe
#   without it (osslsigncode remove-signature) is DIST's byte for byte, an
#   .msi holds every table and stream that the unsigned build of the same
#   folder holds, and the signature beside them; an RPM is DIST's from its
#   header on; the other files are DIST's;
# - tests/package_test.sh passes the signed packages (the .msi files install
#   and uninstall under Wine), and, for each WINDOWS-BUILD (a test build of
#   the Windows program, its folder named for its architecture), the signed
#   program passes the Wine end-to-end tables and the check of its imports
#   and size that the unsigned one passes.
set -euo pipefail
dist=$(cd "$1" && pwd)
shift
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d /tmp/sizemod-sign.XXXXXX)
export GNUPGHOME=$scratch/gnupg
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
jobs=$(nproc 2>/dev/null || echo 2)
((jobs <= 4)) || jobs=4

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

# --- A copy of the tree, which builds the packages -----------------------------
tree=$scratch/tree
mkdir "$tree"
(cd "$root" && tar --exclude='./build*' --exclude=./dist -cf - .) | tar -xf - -C "$tree"
unset "${!SIZEMOD_SIGN_@}"
# cmake/scripts/package.sh's default timestamp, which DIST was built with too; the
# .msi rebuilt below takes it as well.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$tree" log -1 --format=%ct 2>/dev/null || stat -c %Y "$tree/CMakeLists.txt")
fi
export SOURCE_DATE_EPOCH
# package KEY=VALUE...: cmake/scripts/package.sh in the copy, with those settings;
# its output in $scratch/package.log.
package() {
  (cd "$tree" && env "$@" bash cmake/scripts/package.sh) >"$scratch/package.log" 2>&1
}

# Each fault stops the step with exit code 1 and a line naming it, and no
# dist/ is left. The last case fails after the POSIX packages are built.
p12=(SIZEMOD_SIGN_PKCS12="$keys/signer.p12" SIZEMOD_SIGN_PASSWORD_FILE="$keys/password")
faults=(
  "no such file|SIZEMOD_SIGN_PKCS12=$keys/missing.p12 SIZEMOD_SIGN_PASSWORD_FILE=$keys/password"
  "no such file|SIZEMOD_SIGN_PKCS12=$keys/signer.p12 SIZEMOD_SIGN_PASSWORD_FILE=$keys/missing"
  "wrong password|SIZEMOD_SIGN_PKCS12=$keys/signer.p12 SIZEMOD_SIGN_PASSWORD_FILE=$keys/wrong-password"
  "wrong password|SIZEMOD_SIGN_PKCS12=$keys/signer.p12"
  "not a key|SIZEMOD_SIGN_KEY=$keys/signer.p12 SIZEMOD_SIGN_CERTS=$keys/signer.pem"
  "no such file|SIZEMOD_SIGN_KEY=$keys/signer.key SIZEMOD_SIGN_CERTS=$keys/missing.pem"
  "no secret key|SIZEMOD_SIGN_GPG_KEY=0000000000000000000000000000000000000000"
  "osslsigncode could not sign|SIZEMOD_SIGN_PKCS12=$keys/signer.p12 SIZEMOD_SIGN_PASSWORD_FILE=$keys/password SIZEMOD_SIGN_TIMESTAMP=http://127.0.0.1:9/"
)
for case in "${faults[@]}"; do
  read -ra settings <<<"${case#*|}"
  status=0
  package "${settings[@]}" || status=$?
  [ "$status" = 1 ] || fail "${settings[*]}: exit code $status, not 1; it wrote: $(cat "$scratch/package.log")"
  grep -q "^cmake/scripts/package.sh: .*${case%%|*}" "$scratch/package.log" ||
    fail "${settings[*]}: no line saying \"${case%%|*}\"; it wrote: $(cat "$scratch/package.log")"
  [ ! -e "$tree/dist" ] || fail "${settings[*]}: left $tree/dist: $(ls "$tree/dist")"
  echo "stopped, no dist/: $(grep -m 1 '^cmake/scripts/package.sh: ' "$scratch/package.log")"
done

package "${p12[@]}" SIZEMOD_SIGN_GPG_KEY="$fingerprint" ||
  fail "signed build failed: $(cat "$scratch/package.log")"
signed=$tree/dist
[ "$(cd "$signed" && ls | sort)" = "$(cd "$dist" && { ls; echo SHA256SUMS.asc; } | sort)" ] ||
  fail "the signed build holds $(cd "$signed" && ls | tr '\n' ' '), the unsigned one $(cd "$dist" && ls | tr '\n' ' ')"

# tampered FILE OFFSET: a copy of FILE with the byte at OFFSET changed.
tampered() {
  local out byte
  out=$scratch/tampered-$(basename "$1")
  cp "$1" "$out"
  byte=$(od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' ')
  printf "\\x$(printf %02x $((byte ^ 1)))" | dd of="$out" bs=1 seek="$2" conv=notrunc status=none
  echo "$out"
}
# authenticode FILE: verifies against the test CA, and no more with one byte
# of it changed (at OFFSET), nor after the certificate's end (no timestamp).
authenticode() {
  local file=$1 offset=$2
  osslsigncode verify -CAfile "$keys/ca.pem" -in "$file" >"$scratch/verify.log" 2>&1 ||
    fail "$file: osslsigncode verify failed: $(cat "$scratch/verify.log")"
  ! osslsigncode verify -CAfile "$keys/ca.pem" -in "$(tampered "$file" "$offset")" >/dev/null 2>&1 ||
    fail "$file, byte $offset changed: osslsigncode verify passed"
  ! osslsigncode verify -CAfile "$keys/ca.pem" -time "$expired" -in "$file" >/dev/null 2>&1 ||
    fail "$file: osslsigncode verify passed after the certificate's end"
}

# --- The files nothing signs are those of the unsigned build -------------------
for f in "$dist"/*; do
  case $f in *.zip | *.msi | *.rpm | */SHA256SUMS) continue ;; esac
  cmp -s "$f" "$signed/${f##*/}" ||
    fail "${f##*/}: the signed build's differs (a DIST of another state of the tree does: rebuild it)"
done

# --- Each zip: its program signed, and nothing else changed --------------------
# shellcheck source=cmake/scripts/msi.sh
source "$root/cmake/scripts/msi.sh"
version=$(cat "$tree/build/package-posix/version.txt")
for zip in "$dist"/*.zip; do
  name=$(basename "$zip" .zip)
  arch=${name##*-}
  mkdir -p "$scratch/unsigned" "$scratch/signed"
  unzip -q "$zip" -d "$scratch/unsigned"
  unzip -q "$signed/$name.zip" -d "$scratch/signed"
  exe=$scratch/signed/$name/sizemod.exe
  diff -r -x sizemod.exe "$scratch/unsigned/$name" "$scratch/signed/$name" >/dev/null ||
    fail "$name.zip: the signed build's holds other files than the unsigned one's sizemod.exe aside"
  authenticode "$exe" 1024
  osslsigncode remove-signature -in "$exe" -out "$scratch/$arch-stripped.exe" >/dev/null
  cmp -s "$scratch/$arch-stripped.exe" "$scratch/unsigned/$name/sizemod.exe" ||
    fail "$name.zip: sizemod.exe without its signature is not the unsigned one"
  echo "$name.zip: sizemod.exe verifies ($(stat -c %s "$exe") bytes), and without its signature is the unsigned one"

  # The .msi: built from the signed zip's folder, as cmake/scripts/package.sh does,
  # it is the signed one less its signature stream. The cabinet inside keeps
  # each file's time, which the zip holds only to 2 s: every time is set to
  # SOURCE_DATE_EPOCH again, as cmake/scripts/package.sh sets it.
  msi=$signed/$name.msi
  find "$scratch/signed/$name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  authenticode "$msi" "$(($(grep -obUa MSCF "$msi" | head -n 1 | cut -d: -f1) + 200))"
  make_msi "$arch" "$version" "$scratch/signed/$name" "$scratch/$name.msi"
  for m in signed:"$msi" unsigned:"$scratch/$name.msi"; do
    mkdir "$scratch/$name-${m%%:*}.dump"
    (cd "$scratch/$name-${m%%:*}.dump" && msidump -s -t "${m#*:}" >/dev/null && msiinfo suminfo "${m#*:}" >suminfo)
  done
  # The signature's stream, whose name begins with the byte 5.
  signature=$scratch/$name-signed.dump/_Streams/$'\005'DigitalSignature
  [ -f "$signature" ] || fail "$name.msi: no DigitalSignature stream"
  rm "$signature"
  diff -r "$scratch/$name-unsigned.dump" "$scratch/$name-signed.dump" >"$scratch/msi.diff" ||
    fail "$name.msi differs from its unsigned build by more than its signature: $(cat "$scratch/msi.diff")"
  echo "$name.msi: verifies, and is its unsigned build with a signature added"
done

# --- The RPMs: rpm -K with the key imported; from its header on, the unsigned one
rpmdb=$scratch/rpmdb
mkdir "$rpmdb"
rpm --dbpath "$rpmdb" --import "$keys/publisher.asc"
# after_signature RPM: the RPM from its header on (past the lead, 96 bytes,
# and the signature header: 16 bytes, 16 an entry, its data, padded to 8).
after_signature() {
  local count size
  read -r count size < <(od -An -tu1 -j 104 -N 8 "$1" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
  size=$((16 + 16 * count + size))
  tail -c +$((96 + (size + 7) / 8 * 8 + 1)) "$1"
}
for rpm in "$signed"/*.rpm; do
  out=$(rpm --dbpath "$rpmdb" -K "$rpm") || fail "rpm -K $rpm: $out"
  [ "$out" = "$rpm: digests signatures OK" ] || fail "rpm -K: $out"
  ! rpm --dbpath "$rpmdb" -K "$(tampered "$rpm" $(($(stat -c %s "$rpm") - 100)))" >/dev/null 2>&1 ||
    fail "$rpm, one byte changed: rpm -K passed"
  cmp -s <(after_signature "$rpm") <(after_signature "$dist/${rpm##*/}") ||
    fail "${rpm##*/}: past its signature header, not the unsigned one"
  echo "${rpm##*/}: rpm -K: signatures OK; past its signature header, the unsigned one"
done

# --- SHA256SUMS.asc -------------------------------------------------------------
gpg --status-fd 1 --verify "$signed/SHA256SUMS.asc" "$signed/SHA256SUMS" 2>/dev/null |
  grep -q "^\[GNUPG:\] VALIDSIG $fingerprint " || fail "gpg --verify SHA256SUMS.asc SHA256SUMS failed"
! gpg --verify "$signed/SHA256SUMS.asc" "$(tampered "$signed/SHA256SUMS" 0)" 2>/dev/null ||
  fail "SHA256SUMS, one byte changed: gpg --verify passed"
echo "SHA256SUMS.asc: gpg --verify passes, and fails for a changed SHA256SUMS"

# --- The signed packages as the unsigned ones are tested ------------------------
# rpmlint checks a signature with rpm -K, against rpm's own database: here
# the one the test key is in, named in the .rpmmacros of a HOME of its own.
mkdir "$scratch/home"
echo "%_dbpath $rpmdb" >"$scratch/home/.rpmmacros"
# The copy's own builds made them.
HOME=$scratch/home bash "$root/tests/package_test.sh" "$signed" "$tree"/build/package-{posix,linux-*,windows-*}

# --- With a time-stamp server: the signatures outlive the certificate -----------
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
package "${p12[@]}" SIZEMOD_SIGN_TIMESTAMP="http://127.0.0.1:$(cat "$scratch/tsa.port")/" ||
  fail "signed build with a timestamp failed: $(cat "$scratch/package.log")"
mkdir "$scratch/timestamped"
for f in "$signed"/*.zip; do unzip -q "$f" -d "$scratch/timestamped"; done
for f in "$scratch"/timestamped/*/sizemod.exe "$signed"/*.msi; do
  osslsigncode verify -CAfile "$keys/ca.pem" -TSA-CAfile "$keys/ca.pem" -time "$expired" -in "$f" \
    >"$scratch/verify.log" 2>&1 ||
    fail "$f, timestamped: osslsigncode verify failed after the certificate's end: $(cat "$scratch/verify.log")"
done
echo "timestamped: each sizemod.exe and .msi verifies after the certificate's end"

# --- The signed program under Wine -----------------------------------------------
if (($#)); then
  wins=()
  for win in "$@"; do
    arch=${win##*-}
    # The test build's helpers beside the signed program.
    folder=$scratch/signed-$arch
    mkdir "$folder"
    cp "$scratch/signed/sizemod-$version-windows-$arch/sizemod.exe" "$folder/"
    ln -s "$(cd "$win" && pwd)/tests" "$folder/tests"
    cp "$win/build-target.cmake" "$folder/"  # what the build is: its compiler and architecture
    wins+=("$folder")
  done
  posix=$tree/build/test-signed
  cmake -S "$tree" -B "$posix" -DSIZEMOD_TESTS=ON -DCMAKE_BUILD_TYPE=Release \
    -DSIZEMOD_WINDOWS_BUILDS="$(IFS=';'; echo "${wins[*]}")" >/dev/null
  cmake --build "$posix" -j "$jobs" >/dev/null
  ctest --test-dir "$posix" -R '^(e2e_wine|windows_exe)_' --output-on-failure --timeout 900 -j "$jobs"
fi
