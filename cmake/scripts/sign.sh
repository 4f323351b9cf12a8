# shellcheck shell=bash
# Sourced by cmake/scripts/package.sh: signs the packages with the publisher's own
# keys, when they are named; with none named, every function here does
# nothing and the packages are the unsigned, reproducible ones.
#
# Authenticode, SHA-256 (osslsigncode), for each sizemod.exe before it goes
# into the zip and the .msi, and for each .msi:
#   SIZEMOD_SIGN_PKCS12=FILE      the key and its certificate chain, or
#   SIZEMOD_SIGN_KEY=FILE         the key (PEM or DER) and
#   SIZEMOD_SIGN_CERTS=FILE       its certificate, then those of the chain
#   SIZEMOD_SIGN_PASSWORD_FILE=FILE  the password of the PKCS#12 file or the
#                                 key, on its first line (none: no password)
#   SIZEMOD_SIGN_TIMESTAMP=URL    an RFC 3161 time-stamp server (none: the
#                                 signatures carry no timestamp, and stop
#                                 verifying when the certificate expires)
# OpenPGP (gpg), a detached signature SHA256SUMS.asc over SHA256SUMS, and
# each RPM signed (rpmsign --addsign):
#   SIZEMOD_SIGN_GPG_KEY=KEY      the key's id or fingerprint, in GNUPGHOME
#                                 (gpg's own default without it)
#
# Every file named and every key is tried before anything is built; a fault
# later (a time-stamp server that does not answer) ends cmake/scripts/package.sh,
# which then removes dist/, so that no half-signed dist/ is left.

sign_authenticode=0
sign_openpgp=0

sign_fail() {
  echo "cmake/scripts/package.sh: $*" >&2
  exit 1
}

# sign_readable VARIABLE: the file VARIABLE names can be read.
sign_readable() {
  local file=${!1}
  [ -f "$file" ] && [ -r "$file" ] || sign_fail "$1=$file: no such file, or it cannot be read"
}

# sign_setup: checks what is named and stops, before anything is built, with
# one line saying what is wrong: a missing tool or file, a wrong password, a
# key gpg does not have or cannot sign with.
sign_setup() {
  local pass=() check
  if [ -n "${SIZEMOD_SIGN_PKCS12:-}${SIZEMOD_SIGN_KEY:-}${SIZEMOD_SIGN_CERTS:-}" ]; then
    command -v osslsigncode >/dev/null || sign_fail "osslsigncode is needed for Authenticode signing (Debian: apt-get install osslsigncode)"
    command -v openssl >/dev/null || sign_fail "openssl is needed to check the signing key (Debian: apt-get install openssl)"
    if [ -n "${SIZEMOD_SIGN_PASSWORD_FILE:-}" ]; then
      sign_readable SIZEMOD_SIGN_PASSWORD_FILE
      pass=(-passin "file:$SIZEMOD_SIGN_PASSWORD_FILE")
    else
      pass=(-passin pass:)
    fi
    if [ -n "${SIZEMOD_SIGN_PKCS12:-}" ]; then
      [ -z "${SIZEMOD_SIGN_KEY:-}${SIZEMOD_SIGN_CERTS:-}" ] ||
        sign_fail "name either SIZEMOD_SIGN_PKCS12 or SIZEMOD_SIGN_KEY and SIZEMOD_SIGN_CERTS, not both"
      sign_readable SIZEMOD_SIGN_PKCS12
      # Files from older tools use ciphers OpenSSL 3 keeps in its legacy
      # provider; osslsigncode loads it too.
      check=$(openssl pkcs12 -in "$SIZEMOD_SIGN_PKCS12" "${pass[@]}" -noout 2>&1 ||
        openssl pkcs12 -legacy -in "$SIZEMOD_SIGN_PKCS12" "${pass[@]}" -noout 2>&1) ||
        sign_fail "cannot open $SIZEMOD_SIGN_PKCS12 with the password in ${SIZEMOD_SIGN_PASSWORD_FILE:-(none: SIZEMOD_SIGN_PASSWORD_FILE is not set)}: wrong password, or not a PKCS#12 file ($(tail -n 1 <<<"$check"))"
    else
      [ -n "${SIZEMOD_SIGN_KEY:-}" ] && [ -n "${SIZEMOD_SIGN_CERTS:-}" ] ||
        sign_fail "SIZEMOD_SIGN_KEY and SIZEMOD_SIGN_CERTS go together: the key, and its certificate chain"
      sign_readable SIZEMOD_SIGN_KEY
      sign_readable SIZEMOD_SIGN_CERTS
      check=$(openssl pkey -in "$SIZEMOD_SIGN_KEY" "${pass[@]}" -noout 2>&1) ||
        sign_fail "cannot read the key $SIZEMOD_SIGN_KEY with the password in ${SIZEMOD_SIGN_PASSWORD_FILE:-(none: SIZEMOD_SIGN_PASSWORD_FILE is not set)}: wrong password, or not a key ($(tail -n 1 <<<"$check"))"
      openssl x509 -in "$SIZEMOD_SIGN_CERTS" -noout 2>/dev/null ||
        sign_fail "SIZEMOD_SIGN_CERTS=$SIZEMOD_SIGN_CERTS: no PEM certificate in it"
    fi
    sign_authenticode=1
  fi
  if [ -n "${SIZEMOD_SIGN_GPG_KEY:-}" ]; then
    command -v gpg >/dev/null || sign_fail "gpg is needed for OpenPGP signing (Debian: apt-get install gnupg)"
    command -v rpmsign >/dev/null || sign_fail "rpmsign is needed to sign the RPMs (Debian: apt-get install rpm)"
    gpg --list-secret-keys -- "$SIZEMOD_SIGN_GPG_KEY" >/dev/null 2>&1 ||
      sign_fail "gpg has no secret key $SIZEMOD_SIGN_GPG_KEY (in ${GNUPGHOME:-its default home, ~/.gnupg})"
    # Signing one line asks for the passphrase, if any, now.
    check=$(echo sizemod | gpg --local-user "$SIZEMOD_SIGN_GPG_KEY" --detach-sign -o /dev/null 2>&1) ||
      sign_fail "gpg cannot sign with $SIZEMOD_SIGN_GPG_KEY: $(tail -n 1 <<<"$check")"
    sign_openpgp=1
  fi
  if [ "$sign_authenticode$sign_openpgp" != 00 ]; then
    echo "signing: Authenticode $([ "$sign_authenticode" = 1 ] && echo "yes, timestamp ${SIZEMOD_SIGN_TIMESTAMP:-none}" || echo no)," \
      "OpenPGP $([ "$sign_openpgp" = 1 ] && echo "key $SIZEMOD_SIGN_GPG_KEY" || echo no)"
  fi
}

# sign_authenticode_file FILE: FILE (a PE program or a Windows Installer
# package), signed in place, its mode kept.
sign_authenticode_file() {
  local file=$1 key signed
  [ "$sign_authenticode" = 1 ] || return 0
  if [ -n "${SIZEMOD_SIGN_PKCS12:-}" ]; then
    key=(-pkcs12 "$SIZEMOD_SIGN_PKCS12")
  else
    key=(-key "$SIZEMOD_SIGN_KEY" -certs "$SIZEMOD_SIGN_CERTS")
  fi
  [ -z "${SIZEMOD_SIGN_PASSWORD_FILE:-}" ] || key+=(-readpass "$SIZEMOD_SIGN_PASSWORD_FILE")
  [ -z "${SIZEMOD_SIGN_TIMESTAMP:-}" ] || key+=(-ts "$SIZEMOD_SIGN_TIMESTAMP")
  signed=$file.signed
  osslsigncode sign "${key[@]}" -h sha256 -n sizemod -in "$file" -out "$signed" >/dev/null ||
    sign_fail "osslsigncode could not sign $file (its message is above)"
  cat "$signed" >"$file"
  rm "$signed"
}

# sign_exe FILE: the Windows program, before it is packed.
sign_exe() { sign_authenticode_file "$1"; }

# sign_packages DIST: each .msi (Authenticode) and each RPM (OpenPGP) in DIST.
sign_packages() {
  local f rpms=()
  for f in "$1"/*.msi; do
    [ ! -e "$f" ] || sign_authenticode_file "$f"
  done
  [ "$sign_openpgp" = 1 ] || return 0
  for f in "$1"/*.rpm; do
    [ ! -e "$f" ] || rpms+=("$f")
  done
  ((${#rpms[@]} == 0)) ||
    rpmsign --addsign --define "_gpg_name $SIZEMOD_SIGN_GPG_KEY" --define "__gpg $(command -v gpg)" \
      "${rpms[@]}" >/dev/null || sign_fail "rpmsign could not sign ${rpms[*]} (its message is above)"
}

# sign_sums FILE: FILE.asc, a detached, ASCII-armoured OpenPGP signature.
sign_sums() {
  [ "$sign_openpgp" = 1 ] || return 0
  gpg --local-user "$SIZEMOD_SIGN_GPG_KEY" --armor --detach-sign -o "$1.asc" "$1" ||
    sign_fail "gpg could not sign $1 (its message is above)"
}
