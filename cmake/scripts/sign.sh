# shellcheck shell=bash
# Sourced by cmake/scripts/package.sh: signs the packages with the publisher's own
# keys, when they are named; with none named, every function here does
# nothing and the packages are the unsigned, reproducible ones.
#
# Authenticode, SHA-256 (osslsigncode), for each sizemod.exe and each
# check_records.ps1 before they go into the packages, and for each .msi.
# A key on a token (a USB token, a smart card, an HSM or a signing service:
# whatever its PKCS#11 library reaches), through OpenSSL's pkcs11 engine:
#   SIZEMOD_SIGN_PKCS11_MODULE=FILE  the token's PKCS#11 library
#   SIZEMOD_SIGN_KEY=URI          the private key's pkcs11: URI (RFC 7512)
#   SIZEMOD_SIGN_CERTS=FILE|URI   a PEM file of its certificate, then those
#                                 of the chain, or the certificate's pkcs11: URI
#   SIZEMOD_SIGN_PASSWORD_FILE=FILE  the token's PIN, alone on its one line
# or a key in a file:
#   SIZEMOD_SIGN_PKCS12=FILE      the key and its certificate chain, or
#   SIZEMOD_SIGN_KEY=FILE         the key (PEM or DER) and
#   SIZEMOD_SIGN_CERTS=FILE       its certificate, then those of the chain
#   SIZEMOD_SIGN_PASSWORD_FILE=FILE  the password of the PKCS#12 file or the
#                                 key, alone on its one line (none: no password)
# and for either:
#   SIZEMOD_SIGN_TIMESTAMP=URL    an RFC 3161 time-stamp server (none: the
#                                 signatures carry no timestamp, and stop
#                                 verifying when the certificate expires)
# The PIN or password file holds one line, which may end in LF or CR LF; a
# file with a second line (an empty one too) is refused before any tool
# reads the key or touches the token, as openssl would take the first line
# and osslsigncode the whole file, and a token counts each wrong PIN. The
# line, without its line end, is what every tool is given, through a pipe
# (/dev/fd/N) in place of a file name: never on a command line, nor in a
# file of its own.
# OpenPGP (gpg), a detached signature SHA256SUMS.asc over SHA256SUMS, and
# each RPM signed (rpmsign --addsign):
#   SIZEMOD_SIGN_GPG_KEY=KEY      the key's id or fingerprint, in GNUPGHOME
#                                 (gpg's own default without it); gpg-agent
#                                 asks for its passphrase, or the card's PIN
#
# Every file named and every key is tried before anything is built (the
# Authenticode key by signing a one-line script with it); a fault later (a
# time-stamp server that does not answer, a token taken out) ends
# cmake/scripts/package.sh before its release takes dist/'s place, so that
# no half-signed dist/ is left: an earlier one stays as it was.

sign_authenticode=0
sign_openpgp=0
sign_key=()  # osslsigncode's options for the key and its certificates
sign_password=""  # the PIN or password, with sign_password_given=1
sign_password_given=0
# Each check_records.ps1 is signed once, and that copy goes into every package.
sign_script_copies=$PWD/build/package-signed-scripts

sign_fail() {
  echo "cmake/scripts/package.sh: $*" >&2
  exit 1
}

# sign_readable VARIABLE: the file VARIABLE names can be read.
sign_readable() {
  local file=${!1}
  [ -f "$file" ] && [ -r "$file" ] || sign_fail "$1=$file: no such file, or it cannot be read"
}

# sign_read_password: the one line of SIZEMOD_SIGN_PASSWORD_FILE, in
# sign_password; a file of more lines is refused.
sign_read_password() {
  local lines=()
  sign_readable SIZEMOD_SIGN_PASSWORD_FILE
  mapfile -t lines <"$SIZEMOD_SIGN_PASSWORD_FILE"
  ((${#lines[@]} <= 1)) ||
    sign_fail "SIZEMOD_SIGN_PASSWORD_FILE=$SIZEMOD_SIGN_PASSWORD_FILE has ${#lines[@]} lines: put the PIN or password alone on one line (nothing has tried it yet)"
  sign_password=${lines[0]:-}
  sign_password=${sign_password%$'\r'}
  sign_password_given=1
}

# sign_osslsigncode ARGS...: osslsigncode ARGS, given the PIN or password
# (-readpass) when there is one.
sign_osslsigncode() {
  if [ "$sign_password_given" = 1 ]; then
    osslsigncode "$@" -readpass <(printf '%s' "$sign_password")
  else
    osslsigncode "$@"
  fi
}

# sign_openssl ARGS...: openssl ARGS, given the password (-passin), an empty
# one when there is none.
sign_openssl() {
  if [ -n "$sign_password" ]; then
    openssl "$@" -passin "file:"<(printf '%s' "$sign_password")
  else
    openssl "$@" -passin pass:
  fi
}

# sign_setup: checks what is named and stops, before anything is built, with
# one line saying what is wrong: a missing tool or file, a wrong password or
# PIN, a module that does not load, no key at the URI, a certificate that is
# not the key's, a key gpg does not have or cannot sign with.
sign_setup() {
  local check password=${SIZEMOD_SIGN_PASSWORD_FILE:-(none: SIZEMOD_SIGN_PASSWORD_FILE is not set)}
  if [ -n "${SIZEMOD_SIGN_PKCS12:-}${SIZEMOD_SIGN_KEY:-}${SIZEMOD_SIGN_CERTS:-}${SIZEMOD_SIGN_PKCS11_MODULE:-}" ]; then
    command -v osslsigncode >/dev/null || sign_fail "osslsigncode is needed for Authenticode signing (Debian: apt-get install osslsigncode)"
    command -v openssl >/dev/null || sign_fail "openssl is needed to check the signing key (Debian: apt-get install openssl)"
    [ -z "${SIZEMOD_SIGN_PASSWORD_FILE:-}" ] || sign_read_password
    if [ -n "${SIZEMOD_SIGN_PKCS11_MODULE:-}" ]; then
      [ -z "${SIZEMOD_SIGN_PKCS12:-}" ] ||
        sign_fail "SIZEMOD_SIGN_PKCS11_MODULE signs with a key on a token, named by SIZEMOD_SIGN_KEY: name no SIZEMOD_SIGN_PKCS12 with it"
      [[ ${SIZEMOD_SIGN_KEY:-} == pkcs11:* ]] ||
        sign_fail "SIZEMOD_SIGN_KEY=${SIZEMOD_SIGN_KEY:-}: with SIZEMOD_SIGN_PKCS11_MODULE, the key's pkcs11: URI (p11tool --list-all shows it)"
      [ -n "${SIZEMOD_SIGN_CERTS:-}" ] ||
        sign_fail "SIZEMOD_SIGN_CERTS is not set: a PEM file of the key's certificate and its chain, or the certificate's pkcs11: URI"
      sign_readable SIZEMOD_SIGN_PKCS11_MODULE
      # osslsigncode reaches the module through OpenSSL's pkcs11 engine.
      openssl engine -t pkcs11 >/dev/null 2>&1 ||
        sign_fail "OpenSSL's pkcs11 engine is needed to sign with a key on a token (Debian: apt-get install libengine-pkcs11-openssl)"
      sign_key=(-pkcs11module "$SIZEMOD_SIGN_PKCS11_MODULE" -key "$SIZEMOD_SIGN_KEY")
      if [[ $SIZEMOD_SIGN_CERTS == pkcs11:* ]]; then
        sign_key+=(-pkcs11cert "$SIZEMOD_SIGN_CERTS")
      else
        sign_readable SIZEMOD_SIGN_CERTS
        openssl x509 -in "$SIZEMOD_SIGN_CERTS" -noout 2>/dev/null ||
          sign_fail "SIZEMOD_SIGN_CERTS=$SIZEMOD_SIGN_CERTS: no PEM certificate in it"
        sign_key+=(-certs "$SIZEMOD_SIGN_CERTS")
      fi
    elif [ -n "${SIZEMOD_SIGN_PKCS12:-}" ]; then
      [ -z "${SIZEMOD_SIGN_KEY:-}${SIZEMOD_SIGN_CERTS:-}" ] ||
        sign_fail "name either SIZEMOD_SIGN_PKCS12 or SIZEMOD_SIGN_KEY and SIZEMOD_SIGN_CERTS, not both"
      sign_readable SIZEMOD_SIGN_PKCS12
      # Files from older tools use ciphers OpenSSL 3 keeps in its legacy
      # provider; osslsigncode loads it too.
      check=$(sign_openssl pkcs12 -in "$SIZEMOD_SIGN_PKCS12" -noout 2>&1 ||
        sign_openssl pkcs12 -legacy -in "$SIZEMOD_SIGN_PKCS12" -noout 2>&1) ||
        sign_fail "cannot open $SIZEMOD_SIGN_PKCS12 with the password in $password: wrong password, or not a PKCS#12 file ($(tail -n 1 <<<"$check"))"
      sign_key=(-pkcs12 "$SIZEMOD_SIGN_PKCS12")
    else
      [ -n "${SIZEMOD_SIGN_KEY:-}" ] && [ -n "${SIZEMOD_SIGN_CERTS:-}" ] ||
        sign_fail "SIZEMOD_SIGN_KEY and SIZEMOD_SIGN_CERTS go together: the key, and its certificate chain"
      [[ $SIZEMOD_SIGN_KEY != pkcs11:* ]] ||
        sign_fail "SIZEMOD_SIGN_KEY=$SIZEMOD_SIGN_KEY is a key on a token: name its PKCS#11 library in SIZEMOD_SIGN_PKCS11_MODULE"
      sign_readable SIZEMOD_SIGN_KEY
      sign_readable SIZEMOD_SIGN_CERTS
      check=$(sign_openssl pkey -in "$SIZEMOD_SIGN_KEY" -noout 2>&1) ||
        sign_fail "cannot read the key $SIZEMOD_SIGN_KEY with the password in $password: wrong password, or not a key ($(tail -n 1 <<<"$check"))"
      openssl x509 -in "$SIZEMOD_SIGN_CERTS" -noout 2>/dev/null ||
        sign_fail "SIZEMOD_SIGN_CERTS=$SIZEMOD_SIGN_CERTS: no PEM certificate in it"
      sign_key=(-key "$SIZEMOD_SIGN_KEY" -certs "$SIZEMOD_SIGN_CERTS")
    fi
    sign_trial
    sign_authenticode=1
    rm -rf "$sign_script_copies"
    mkdir -p "$sign_script_copies"
  fi
  if [ -n "${SIZEMOD_SIGN_GPG_KEY:-}" ]; then
    command -v gpg >/dev/null || sign_fail "gpg is needed for OpenPGP signing (Debian: apt-get install gnupg)"
    command -v rpmsign >/dev/null || sign_fail "rpmsign is needed to sign the RPMs (Debian: apt-get install rpm)"
    gpg --list-secret-keys -- "$SIZEMOD_SIGN_GPG_KEY" >/dev/null 2>&1 ||
      sign_fail "gpg has no secret key $SIZEMOD_SIGN_GPG_KEY (in ${GNUPGHOME:-its default home, ~/.gnupg})"
    # Signing one line asks for the passphrase, or the card's PIN, if any, now.
    check=$(echo sizemod | gpg --local-user "$SIZEMOD_SIGN_GPG_KEY" --detach-sign -o /dev/null 2>&1) ||
      sign_fail "gpg cannot sign with $SIZEMOD_SIGN_GPG_KEY: $(tail -n 1 <<<"$check")"
    sign_openpgp=1
  fi
  if [ "$sign_authenticode$sign_openpgp" != 00 ]; then
    echo "signing: Authenticode $([ "$sign_authenticode" = 1 ] && echo "yes, timestamp ${SIZEMOD_SIGN_TIMESTAMP:-none}" || echo no)," \
      "OpenPGP $([ "$sign_openpgp" = 1 ] && echo "key $SIZEMOD_SIGN_GPG_KEY" || echo no)"
  fi
}

# sign_trial: signs a one-line PowerShell script with the key named, without
# a timestamp, and names what stopped it: the module, the token, the key,
# the PIN, the certificate, or an osslsigncode that cannot sign scripts. The
# texts matched are those of osslsigncode and of OpenSSL's pkcs11 engine.
sign_trial() {
  local work out version
  work=$(mktemp -d "${TMPDIR:-/tmp}/sizemod-sign.XXXXXX")
  printf 'Write-Output sizemod\r\n' >"$work/trial.ps1"
  out=$(sign_osslsigncode sign "${sign_key[@]}" -h sha256 -in "$work/trial.ps1" -out "$work/signed.ps1" 2>&1 </dev/null) && {
    rm -rf "$work"
    return 0
  }
  rm -rf "$work"
  version=$(osslsigncode --version 2>&1 | sed -n '1s/^osslsigncode \([^,]*\).*/\1/p')
  case $out in
  *"Unrecognized file type"*)
    sign_fail "osslsigncode ${version:-(of unknown version)} cannot sign PowerShell scripts, as a signed release signs check_records.ps1; 2.8 or later can (Debian 12: from bookworm-backports)" ;;
  *"Unable to load"*"module"*)
    sign_fail "SIZEMOD_SIGN_PKCS11_MODULE=$SIZEMOD_SIGN_PKCS11_MODULE does not load as a PKCS#11 module ($(grep -m 1 -v -e '^Engine ' -e '^Failed$' <<<"$out"))" ;;
  *"Login failed"*)
    sign_fail "the token refused the PIN in ${SIZEMOD_SIGN_PASSWORD_FILE:-(none: SIZEMOD_SIGN_PASSWORD_FILE is not set)}: wrong PIN, or the token has locked it" ;;
  *"No matching initialized token"* | *"private key was not found"*)
    sign_fail "no key at SIZEMOD_SIGN_KEY=$SIZEMOD_SIGN_KEY: no token matches the URI, or no private key on it does (p11tool --list-all --login shows what the module holds)$(
      [ -n "${SIZEMOD_SIGN_PASSWORD_FILE:-}" ] || echo "; no PIN was given (SIZEMOD_SIGN_PASSWORD_FILE), and a token shows its private keys only after one")" ;;
  *"certificate was not found"*)
    sign_fail "no certificate at SIZEMOD_SIGN_CERTS=$SIZEMOD_SIGN_CERTS: no token matches the URI, or no certificate on it does" ;;
  *"consistency of a private key"*)
    sign_fail "the certificate in SIZEMOD_SIGN_CERTS=$SIZEMOD_SIGN_CERTS is not the key's: its public key is another key's" ;;
  *)
    sign_fail "osslsigncode cannot sign with the key named: $(grep -v '^$' <<<"$out" | tail -n 1)" ;;
  esac
}

# sign_authenticode_file FILE [NAME]: FILE (a PE program, a Windows Installer
# package or a PowerShell script), signed in place, its mode kept; NAME is
# what a failure calls it (FILE without it).
sign_authenticode_file() {
  local file=$1 options=("${sign_key[@]}") signed
  [ "$sign_authenticode" = 1 ] || return 0
  [ -z "${SIZEMOD_SIGN_TIMESTAMP:-}" ] || options+=(-ts "$SIZEMOD_SIGN_TIMESTAMP")
  # osslsigncode tells a script by its name's ending.
  signed=${file%.*}.signed.${file##*.}
  sign_osslsigncode sign "${options[@]}" -h sha256 -n sizemod -in "$file" -out "$signed" >/dev/null </dev/null ||
    sign_fail "osslsigncode could not sign ${2:-$file} (its message is above)"
  cat "$signed" >"$file"
  rm "$signed"
}

# sign_exe FILE: the Windows program, before it is packed.
sign_exe() { sign_authenticode_file "$1"; }

# sign_scripts DIR: each PowerShell script in DIR, before DIR is packed; the
# same script signed once, and that copy used wherever it goes.
sign_scripts() {
  local f copy
  [ "$sign_authenticode" = 1 ] || return 0
  while IFS= read -r f; do
    copy=$sign_script_copies/$(sha256sum <"$f" | cut -d ' ' -f 1).ps1
    if [ ! -f "$copy" ]; then
      cp "$f" "$copy"
      sign_authenticode_file "$copy" "$f"
    fi
    cat "$copy" >"$f"
  done < <(find "$1" -type f -name '*.ps1' | sort)
}

# sign_packages DIST: each .msi (Authenticode) and each RPM (OpenPGP) in DIST.
sign_packages() {
  local f rpms=()
  rm -rf "$sign_script_copies"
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
