# Sourced by the window scripts: bounded waits on an X display. Each wait
# gives up after its limit and says what it waited for; no output of a
# tool is piped into a reader that may stop early (under pipefail the
# writer's SIGPIPE would fail the pipe whatever was found).

# fail_waiting WHAT SECONDS: the message a wait ends with when it gives up.
fail_waiting() {
  echo "gave up after $2 s waiting for $1" >&2
  return 1
}

# window_titled TITLE [SECONDS]: prints the id of the first window whose
# title is TITLE (an extended regular expression), once there is one.
window_titled() {
  local title=$1 seconds=${2:-20} found
  for _ in $(seq $((seconds * 10))); do
    found=$(xdotool search --name "$title" 2>/dev/null) || found=
    if [ -n "$found" ]; then
      echo "${found%%$'\n'*}"
      return 0
    fi
    sleep 0.1
  done
  fail_waiting "a window titled $title" "$seconds"
}

# until_true WHAT SECONDS COMMAND...: runs COMMAND every tenth of a second
# until it succeeds.
until_true() {
  local what=$1 seconds=$2
  shift 2
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  fail_waiting "$what" "$seconds"
}

# is_viewable WINDOW: the window is mapped and all its parents are.
is_viewable() {
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  [[ $info == *"Map State: IsViewable"* ]]
}

# window_manager_is_up: a window manager has claimed the screen and says
# it reports the frames it draws. A program started before that reads its
# frame some other way, which a busy machine can make it read wrong.
window_manager_is_up() {
  local said
  said=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) || return 1
  [[ $said == *"window id"* ]] || return 1
  said=$(xprop -root _NET_SUPPORTED 2>/dev/null) || return 1
  [[ $said == *_NET_FRAME_EXTENTS* ]]
}

# frame_of WINDOW: prints the program's outermost window, the child of the
# root that holds WINDOW (the window manager's frame, where there is one).
# A window has few ancestors; the climb stops at the root, and fails if
# it has not reached it in sixteen steps.
frame_of() {
  local id=$1 root tree parent
  root=$(xwininfo -root 2>/dev/null) || { echo "xwininfo cannot read the root window" >&2; return 1; }
  root=$(sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p' <<< "$root")
  for _ in $(seq 16); do
    tree=$(xwininfo -tree -id "$id" 2>/dev/null) || { echo "window $id went away while its frame was sought" >&2; return 1; }
    parent=$(sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p' <<< "$tree")
    if [ -z "$parent" ]; then
      echo "window $id names no parent" >&2
      return 1
    fi
    if [ "$parent" = "$root" ]; then
      echo "$id"
      return 0
    fi
    id=$parent
  done
  echo "the frame of window $1 was not found within sixteen parents" >&2
  return 1
}

# own_home: a HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR of the script's
# own, removed by remove_own_home, so that nothing the program or the
# window manager writes stays behind in the user's. Without a runtime
# folder Qt makes one in the temporary folder and leaves it.
own_home() {
  HOME=$(mktemp -d)
  XDG_CONFIG_HOME=$HOME/.config
  XDG_RUNTIME_DIR=$HOME/runtime
  mkdir -m 700 "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  export HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR
}
remove_own_home() { rm -rf "$HOME"; }
