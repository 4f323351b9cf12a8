#!/usr/bin/env bash
# Builds the packages into dist/, reproducibly (the same commit gives the
# same bytes in any folder, at any time; the .msi files too, see below):
#   sizemod-VERSION-Linux-MACHINE.tar.gz     the POSIX install tree
#   sizemod_VERSION_ARCH.deb                 the same for Debian (lintian-clean)
#   sizemod-VERSION-1.MACHINE.rpm            the same for RPM systems (rpmlint-clean)
#                                            each for this machine, and cross-built
#                                            for arm64 and armhf (aarch64 and armv7l,
#                                            RPM's aarch64 and armv7hl)
#   sizemod-VERSION-windows-x86_64.zip       sizemod.exe, LICENSE,
#   sizemod-VERSION-windows-x86.zip          THIRD-PARTY-NOTICES, README.md,
#                                            README.ja.md, doc/ (INSTALL.md,
#                                            INSTALL.ja.md), examples/
#   sizemod-VERSION-windows-x86_64.msi       the same folder as a Windows
#   sizemod-VERSION-windows-x86.msi          Installer package: per machine,
#                                            into Program Files\sizemod, and
#                                            on the system's PATH
#   sizemod-VERSION.spdx.json                the bill of materials (SPDX 2.3):
#                                            each package above with its
#                                            checksum, the program it holds,
#                                            and the libraries linked into it
#   SHA256SUMS                               the others' SHA-256 sums, as
#                                            sha256sum -c reads them
# Every package says what its program holds besides sizemod's own code, the
# C library and the compiler's runtime linked into it (cmake/scripts/notices.sh,
# from the linker's map and dpkg-query): the .deb in its copyright file and
# Built-Using field, the RPM in its License tag, and the others in
# THIRD-PARTY-NOTICES beside LICENSE, with the licence texts that travel
# with the program.
# The POSIX packages hold the examples in the documents' folder. Every
# package holds doc/INSTALL.md and doc/INSTALL.ja.md in a doc folder beside
# the READMEs, as the source tree does, so that the links between them hold.
# Every timestamp is SOURCE_DATE_EPOCH: by default the commit's time, or, out
# of a git checkout, the time of CMakeLists.txt (which git archive sets to
# the commit's time). SIZEMOD_MAINTAINER sets the .deb's Maintainer field and the RPM's Packager.
# Needs the commands below (tests/run_all.sh installs them); it names the
# Debian packages of any that is missing and stops before it touches dist/.
# The release is made in dist.new/, beside dist/, and put in place with one
# rename once it is whole (cmake/scripts/publish_dist.sh): until then an
# earlier dist/ stays as it was, whether the run fails or is killed, even
# with SIGKILL. The next run removes what a killed one left in dist.new/,
# and puts back in dist/ an earlier release it left in dist.old/.
# With the publisher's keys named (SIZEMOD_SIGN_*, cmake/scripts/sign.sh says which),
# the Windows programs, the PowerShell example in every package and the .msi
# files are signed with Authenticode, the RPMs and SHA256SUMS
# (SHA256SUMS.asc) with OpenPGP; without, nothing is signed.
# The .deb, the tarballs and the zips are written here; CPack makes the RPM
# (cmake/packaging/rpm/), wixl the .msi (cmake/scripts/msi.sh).
#   bash cmake/scripts/package.sh [BUILD...]
# Each BUILD named, a build folder that is already built (the tests' own,
# say), is packaged for its target as it is, once its program is brought up
# to date; any target with none named is built here, in build/package-TARGET
# (cmake/scripts/package_builds.sh says which targets and builds there are).
set -euo pipefail
given=()
for build in "$@"; do given+=("$(realpath -m -- "$build")"); done
cd "$(dirname "$0")/../.."
root=$PWD
# Each command with the Debian package that has it.
needs=(cmake:cmake cpack:cmake make:make c++:g++ objcopy:binutils dpkg-deb:dpkg rpmbuild:rpm zip:zip
  wixl:wixl msiinfo:msitools msibuild:msitools faketime:faketime python3:python3
  x86_64-w64-mingw32-g++:g++-mingw-w64-x86-64 i686-w64-mingw32-g++:g++-mingw-w64-i686)
# shellcheck source=cmake/scripts/package_builds.sh
source cmake/scripts/package_builds.sh
package_builds_who=cmake/scripts/package.sh
package_builds_tree=$root
package_builds_take "${given[@]}"
# The cross compilers of the packaged POSIX architectures (their binutils
# come with them).
for arch in "${linux_package_arches[@]}"; do
  needs+=("$(linux_triple "$arch")-g++:g++-$(linux_triple "$arch")")
done
missing=() packages=()
for need in "${needs[@]}"; do
  command -v "${need%%:*}" >/dev/null && continue
  missing+=("${need%%:*}")
  [[ " ${packages[*]} " == *" ${need#*:} "* ]] || packages+=("${need#*:}")
done
if ((${#missing[@]})); then
  echo "cmake/scripts/package.sh: missing ${missing[*]}. On Debian, as root or with sudo:" >&2
  echo "  apt-get install ${packages[*]}" >&2
  exit 1
fi
jobs=$(nproc 2>/dev/null || echo 2)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || stat -c %Y CMakeLists.txt)
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022
# shellcheck source=cmake/scripts/windows_arch.sh
source cmake/scripts/windows_arch.sh
# shellcheck source=cmake/scripts/msi.sh
source cmake/scripts/msi.sh
# shellcheck source=cmake/scripts/sign.sh
source cmake/scripts/sign.sh
# shellcheck source=cmake/scripts/publish_dist.sh
source cmake/scripts/publish_dist.sh
# shellcheck source=cmake/scripts/notices.sh
source cmake/scripts/notices.sh
sign_setup
maintainer=${SIZEMOD_MAINTAINER:-sizemod developers <maintainers@sizemod.org>}
stage=$root/build/package-stage
# Every package is written into $out (dist.new/), which becomes dist/ at the end.
out=$root/dist.new
# A run killed between publish_dist's two renames (where the file system
# cannot swap them) left the earlier release in dist.old/ and no dist/: it
# goes back first.
if [ ! -e "$root/dist" ] && [ ! -L "$root/dist" ] && [ -d "$root/dist.old" ]; then
  mv -T -- "$root/dist.old" "$root/dist"
fi
rm -rf "$out" "$root/dist.old" "$stage" "$stage.bom"
mkdir -p "$out" "$stage"
# What the bill of materials lists, one row for each program, component and
# package (cmake/scripts/spdx.py reads it).
bom=$stage.bom
: >"$bom"
made=""
trap '[ -n "$made" ] || { rm -rf "$out"; echo "cmake/scripts/package.sh: failed; dist/ left as it was" >&2; }' EXIT

# Same owner-independent modes and one timestamp for every file of a tree.
normalize() {
  chmod -R u+rwX,go+rX,go-w "$1"
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# build TARGET: TARGET's build folder, its program up to date: a build
# named to this script is brought up to date as it is configured; any other
# is this script's own, configured here as the release build
# (package_configure), and made afresh if it does not build what that does
# (configured by hand, say). The build sees only PATH and TMPDIR of the
# environment, as the compilers and linkers read others (CPATH,
# LIBRARY_PATH, GCC_EXEC_PREFIX, ...).
build() {
  local target=$1 dir difference
  # Called as $(build ...), where set -e does not hold: each step returns
  # its failure itself, which then stops the script.
  dir=$(package_build_dir "$target") || return 1
  if [ -z "${package_build[$target]:-}" ]; then
    if [ -f "$dir/CMakeCache.txt" ]; then
      package_configure "$dir" "$target" || return 1
      difference=$(package_build_difference "$dir" "$target") || {
        echo "cmake/scripts/package.sh: $dir: could not compare it with the release build for $target (above)" >&2
        return 1
      }
      [ -z "$difference" ] || rm -rf "$dir"
    fi
    # A new folder is configured twice, as the one it is compared with.
    if [ ! -f "$dir/CMakeCache.txt" ]; then
      package_configure "$dir" "$target" && package_reconfigure "$dir" || return 1
    fi
  fi
  env -i PATH="$PATH" ${TMPDIR:+"TMPDIR=$TMPDIR"} cmake --build "$dir" -j "$jobs" --target sizemod >/dev/null ||
    return 1
  echo "$dir"
}

# The version as project(VERSION) has it, written by the configure step.
posix_build=$(build posix)
version=$(cat "$posix_build/version.txt")

# What the .deb and the RPM say the program does and writes.
description=$(cat cmake/packaging/description.txt)

# bom_program ID LABEL PATH FILE LICENCE COMPONENTS: the bill of materials'
# rows for one program: PATH in its packages, FILE its bytes, and each
# component linked into it.
bom_program() {
  printf 'program\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$(sha256sum <"$4" | cut -d' ' -f1)" "$5" >>"$bom"
  awk -v id="$1" '{ print "component\t" id "\t" $0 }' <<<"$6" >>"$bom"
}
# bom_file NAME ID PURPOSE: the package NAME holds program ID; PURPOSE is
# SPDX's primary package purpose (ARCHIVE, INSTALL).
bom_file() {
  printf 'file\t%s\t%s\t%s\n' "$1" "$2" "$3" >>"$bom"
}

# installed_size TREE: the .deb's Installed-Size, counted as dpkg-gencontrol
# counts it: each file's size in KiB, rounded up, and 1 for each directory.
# (du's count is of the blocks the file system gives them, which differs from
# one file system to another.)
installed_size() {
  find "$1" -path "$1/DEBIAN" -prune -o -printf '%y %s\n' |
    awk '{ n += $1 == "f" ? int(($2 + 1023) / 1024) : 1 } END { print n }'
}

# posix_packages BUILD DEB-ARCH RPM-ARCH MACHINE OBJCOPY: the three POSIX
# packages of one build, each named as its system names the architecture
# (dpkg's, rpm's and uname -m's names); OBJCOPY is the binutils for it.
posix_packages() {
  local build=$1 deb_arch=$2 rpm_arch=$3 machine=$4 objcopy=$5 name deb doc rpmtree components licence
  rm -rf "$stage/posix"
  mkdir "$stage/posix"
  components=$(program_components "$build")
  licence=$(components_licence "$components")

  # --- A tarball of the install tree ------------------------------------------
  name=sizemod-$version-Linux-$machine
  cmake --install "$build" --prefix "$stage/posix/$name" >/dev/null
  sign_scripts "$stage/posix/$name"
  # The linker's .comment (compiler versions) is of no use in a stripped program.
  "$objcopy" --remove-section=.comment "$stage/posix/$name/bin/sizemod"
  write_notices "$components" bin/sizemod "$maintainer" "$stage/posix/$name/share/doc/sizemod/THIRD-PARTY-NOTICES" "$version"
  normalize "$stage/posix/$name"
  bom_program "linux-$machine" "Linux $machine" bin/sizemod "$stage/posix/$name/bin/sizemod" "$licence" "$components"
  bom_file "$name.tar.gz" "linux-$machine" ARCHIVE
  tar --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    -C "$stage/posix" -cf - "$name" | gzip -9n >"$out/$name.tar.gz"

  # --- Debian: the same tree under /usr, as Debian policy has it --------------
  deb=$stage/posix/deb
  DESTDIR=$deb cmake --install "$build" --prefix /usr >/dev/null
  sign_scripts "$deb"
  "$objcopy" --remove-section=.comment "$deb/usr/bin/sizemod"
  doc=$deb/usr/share/doc/sizemod
  rm "$doc/LICENSE"  # the copyright file carries it, as Debian has it
  gzip -9n "$deb"/usr/share/man/man1/sizemod.1 "$deb"/usr/share/man/ja/man1/sizemod.1
  gzip -9n <cmake/packaging/debian/changelog >"$doc/changelog.gz"
  deb_copyright "$components" "$maintainer" cmake/packaging/debian/copyright.head >"$doc/copyright"
  mkdir -p "$deb/usr/share/lintian/overrides" "$deb/DEBIAN"
  cp cmake/packaging/debian/lintian-overrides "$deb/usr/share/lintian/overrides/sizemod"
  cat >"$deb/DEBIAN/control" <<CONTROL
Package: sizemod
Version: $version
Architecture: $deb_arch
Maintainer: $maintainer
Installed-Size: $(installed_size "$deb")
Built-Using: $(built_using "$components")
Section: utils
Priority: optional
Description: tell whether a file's size is a whole multiple of a record size
 ${description//$'\n'/$'\n' }
CONTROL
  (cd "$deb" && find usr -type f | sort | xargs md5sum >DEBIAN/md5sums)
  normalize "$deb"
  dpkg-deb --root-owner-group -Zxz --build "$deb" "$out/sizemod_${version}_$deb_arch.deb" >/dev/null
  bom_file "sizemod_${version}_$deb_arch.deb" "linux-$machine" INSTALL

  # --- RPM: the same tree under /usr, with the licence where RPM systems keep it
  rpmtree=$stage/posix/rpm-tree
  DESTDIR=$rpmtree cmake --install "$build" --prefix /usr >/dev/null
  sign_scripts "$rpmtree"
  "$objcopy" --remove-section=.comment "$rpmtree/usr/bin/sizemod"
  gzip -9n "$rpmtree"/usr/share/man/man1/sizemod.1 "$rpmtree"/usr/share/man/ja/man1/sizemod.1
  mkdir -p "$rpmtree/usr/share/licenses/sizemod"
  mv "$rpmtree/usr/share/doc/sizemod/LICENSE" "$rpmtree/usr/share/licenses/sizemod/"
  write_notices "$components" /usr/bin/sizemod "$maintainer" "$rpmtree/usr/share/licenses/sizemod/THIRD-PARTY-NOTICES" "$version"
  normalize "$rpmtree"
  name=sizemod-$version-1.$rpm_arch
  cpack --config cmake/packaging/rpm/CPackConfig.cmake -D CPACK_PACKAGE_VERSION="$version" \
    -D CPACK_RPM_PACKAGE_ARCHITECTURE="$rpm_arch" -D CPACK_PACKAGE_FILE_NAME="$name" \
    -D CPACK_INSTALLED_DIRECTORIES="$rpmtree;/" -D CPACK_PACKAGE_DIRECTORY="$stage/posix/cpack" \
    -D CPACK_PACKAGE_DESCRIPTION="$description" -D SIZEMOD_MAINTAINER="$maintainer" \
    -D SIZEMOD_LICENSE="$licence" \
    >"$stage/posix/cpack.log" 2>&1 || {
    cat "$stage/posix/cpack.log" >&2
    exit 1
  }
  mv "$stage/posix/cpack/$name.rpm" "$out/"
  bom_file "$name.rpm" "linux-$machine" INSTALL
}

# This machine's, then each cross-built architecture's.
posix_packages "$posix_build" "$(dpkg --print-architecture)" "$(uname -m)" "$(uname -m)" objcopy
for arch in "${linux_package_arches[@]}"; do
  linux_build=$(build "linux-$arch")
  posix_packages "$linux_build" "$arch" "$(rpm_arch "$arch")" "$(linux_machine "$arch")" \
    "$(linux_triple "$arch")-objcopy"
done

# --- Windows: a folder with the program, its documents and examples, per ----
# --- architecture, as a zip and as a Windows Installer package ---------------
for arch in x86_64 x86; do
  windows_build=$(build "windows-$arch")
  name=sizemod-$version-windows-$arch
  cmake --install "$windows_build" --prefix "$stage/$name" >/dev/null
  sign_exe "$stage/$name/sizemod.exe"
  sign_scripts "$stage/$name"
  components=$(program_components "$windows_build")
  write_notices "$components" sizemod.exe "$maintainer" "$stage/$name/THIRD-PARTY-NOTICES" "$version"
  normalize "$stage/$name"
  bom_program "windows-$arch" "Windows $arch" sizemod.exe "$stage/$name/sizemod.exe" \
    "$(components_licence "$components")" "$components"
  (cd "$stage" && find "$name" -type f | sort | zip -X -D -9 -q "$out/$name.zip" -@)
  make_msi "$arch" "$version" "$stage/$name" "$out/$name.msi"
  bom_file "$name.zip" "windows-$arch" ARCHIVE
  bom_file "$name.msi" "windows-$arch" INSTALL
done
rm -rf "$stage"
sign_packages "$out"

# The bill of materials, of the packages as signed.
python3 cmake/scripts/spdx.py "$bom" "$out" "$version" "$SOURCE_DATE_EPOCH" "$maintainer" \
  "$out/sizemod-$version.spdx.json"
rm -f "$bom"

# The sums, last, of every package above.
sums=$(cd "$out" && sha256sum -- *)
echo "$sums" >"$out/SHA256SUMS"
sign_sums "$out/SHA256SUMS"
# Whole: now it takes dist/'s place.
publish_dist "$out" "$root/dist"
made=1
ls -l dist
