# shellcheck shell=bash
# Sourced by cmake/scripts/package.sh: publish_dist NEW DIST puts the whole
# release in NEW in DIST's place, in one rename, so that DIST is at every
# moment either the earlier release or the new one, whole, even when the run
# is killed with SIGKILL. NEW is beside DIST (the same folder, so the same
# file system).
# - With no DIST, NEW is renamed to it (rename(2)).
# - With one, the two are swapped in one rename (renameat2 with
#   RENAME_EXCHANGE, through Python's ctypes, as coreutils 9.1 has no mv
#   --exchange), and the earlier release, now NEW, is removed.
# - Where the file system cannot swap (NFS, some FUSE file systems), DIST is
#   renamed to DIST.old, NEW to DIST, and DIST.old removed: there is then a
#   moment with no DIST, and a run killed in it leaves the earlier release in
#   DIST.old (which the next run of package.sh puts back as DIST) and the
#   new one in NEW.
publish_dist() {
  local new=$1 dist=$2 status=0
  if [ ! -e "$dist" ] && [ ! -L "$dist" ]; then
    mv -T -- "$new" "$dist"
    return
  fi
  python3 -c '
import ctypes, errno, os, sys
AT_FDCWD, RENAME_EXCHANGE = -100, 2
libc = ctypes.CDLL(None, use_errno=True)
if not hasattr(libc, "renameat2"):
    sys.exit(3)
old, new = (os.fsencode(name) for name in sys.argv[1:])
if libc.renameat2(AT_FDCWD, old, AT_FDCWD, new, RENAME_EXCHANGE) == 0:
    sys.exit(0)
error = ctypes.get_errno()
if error in (errno.EINVAL, errno.ENOSYS, errno.EOPNOTSUPP):
    sys.exit(3)
print(f"cannot swap {sys.argv[1]} and {sys.argv[2]}: {os.strerror(error)}", file=sys.stderr)
sys.exit(1)
' "$new" "$dist" || status=$?
  case $status in
    0) rm -rf -- "$new" ;;
    3)
      rm -rf -- "$dist.old"
      mv -T -- "$dist" "$dist.old"
      mv -T -- "$new" "$dist"
      rm -rf -- "$dist.old"
      ;;
    *) return 1 ;;
  esac
}
