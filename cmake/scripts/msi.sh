# shellcheck shell=bash
# Sourced by cmake/scripts/package.sh and tests/package_test.sh: make_msi makes the
# Windows Installer package from the Windows zip's folder. Needs wixl and
# msitools (msibuild, msiinfo), and faketime.
msi_cmake=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
msi_wxs=$msi_cmake/../packaging/wix/sizemod.wxs
# shellcheck source=cmake/scripts/windows_arch.sh
source "$msi_cmake/windows_arch.sh"

# msi_guid TEXT: a GUID that TEXT alone decides (name-based, from its SHA-1).
msi_guid() {
  local h
  h=$(printf '%s' "$1" | sha1sum)
  printf '%s-%s-5%s-%x%s-%s\n' "${h:0:8}" "${h:8:4}" "${h:13:3}" $((0x${h:16:1} & 3 | 8)) "${h:17:3}" \
    "${h:20:12}" | tr a-f A-F
}

# msi_files DIR PREFIX: a wixl include with a File element for each file
# directly in DIR, a path relative to the current folder (wixl takes no
# absolute ones); the first is the component's key path when PREFIX is not
# "doc".
msi_files() {
  local dir=$1 prefix=$2 f name key
  [ "$prefix" = doc ] && key="" || key=' KeyPath="yes"'
  echo '<Include>'
  while IFS= read -r f; do
    name=${f##*/}
    echo "  <File Id=\"${prefix}_${name//[^A-Za-z0-9_.]/_}\" Name=\"$name\" Source=\"$f\"$key/>"
    key=""
  done < <(find "$dir" -maxdepth 1 -type f ! -name sizemod.exe | sort)
  echo '</Include>'
}

# make_msi ARCH VERSION FOLDER OUT: ARCH is x86_64 or x86. Every time in the
# package is SOURCE_DATE_EPOCH (or now, without it), and the package code is
# drawn from what goes in, so that the same inputs give the same bytes.
make_msi() (
  local arch=$1 product_version=$2 folder=$3 out wixarch work when sequence template
  out=$(realpath -m "$4")
  set -e
  wixarch=$(wix_arch "$arch") || return 1
  work=$(mktemp -d "${TMPDIR:-/tmp}/sizemod-msi.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  cd "$folder"
  msi_files . doc >"$work/documents.wxi"
  msi_files doc guide >"$work/guides.wxi"
  msi_files examples example >"$work/examples.wxi"
  # wixl and msibuild stamp the package with the time they run; faketime
  # gives them SOURCE_DATE_EPOCH instead.
  when=$(date -u -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}" '+%Y-%m-%d %H:%M:%S')
  TZ=UTC faketime -f "$when" wixl -a "$wixarch" -D Arch="$wixarch" -D Version="$product_version" \
    -D ProductCode="$(msi_guid "sizemod $product_version $arch product")" -I "$work" \
    -o "$out" "$msi_wxs"
  # The PATH entry, which wixl cannot write: a row of the Environment table
  # (= set at install, - removed at uninstall, * the system's variable,
  # [~]; appended to what is there), and the two actions that apply it, at
  # their usual places in the sequence (Windows Installer wants
  # RemoveEnvironmentStrings after InstallValidate, 1400).
  {
    printf '%s\t%s\t%s\t%s\n' Environment Name Value Component_ s72 l255 L255 s72
    printf '%s\t%s\n' Environment Environment
    printf '%s\t%s\t%s\t%s\n' PathEntry '=-*PATH' '[~];[INSTALLDIR]' Program
  } >"$work/Environment.idt"
  sequence=$work/InstallExecuteSequence.idt
  msiinfo export "$out" InstallExecuteSequence >"$sequence"
  printf '%s\t\t%s\n' RemoveEnvironmentStrings 3300 WriteEnvironmentStrings 5200 >>"$sequence"
  template=$(msiinfo suminfo "$out" | sed -n 's/^Template: //p')
  TZ=UTC faketime -f "$when" msibuild "$out" -i "$work/Environment.idt" -i "$sequence" \
    -s "sizemod $product_version" "sizemod developers" "$template" \
    "{$(msi_guid "$(cat "$msi_wxs" "$work"/*.idt; echo "$product_version $arch"
      find . -type f | sort | xargs sha256sum)")}" >/dev/null
)
