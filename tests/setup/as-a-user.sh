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
