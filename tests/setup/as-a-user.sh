# Sourced by the set-up checks: as_user runs a command as a plain user
# (nobody, when the checks run as root), and fail counts a failure.
as_user() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
  else
    "$@"
  fi
}
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# user_work_folder: makes a new folder the plain user can reach and prints
# its path. That is one in the temporary folder, unless the checks run as
# root under a private one (mode 0700, as pam_tmpdir and PrivateTmp make
# it): then one in the first shared temporary folder nobody can reach.
# Fails where there is none.
user_work_folder() {
  local base folder
  for base in "${TMPDIR:-/tmp}" /tmp /var/tmp; do
    folder=$(mktemp -d -p "$base" 2>/dev/null) || continue
    chmod 755 "$folder"
    if as_user test -x "$folder"; then
      echo "$folder"
      return 0
    fi
    rmdir "$folder"
  done
  return 1
}
