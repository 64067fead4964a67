#!/usr/bin/env bash
# drive-window.sh BUILD WORK [SETUP] - drives detagger.exe under wine on a virtual
# display, as a user would, and reads what the user sees from outside: the
# windows' titles and geometry from the X server, the output files, and
# the controls' texts, rectangles and states through the Win32 API
# (window-spy.exe, a window spy built with the tests). Expected values are
# typed here from what the windows must show, never read from the program.
# With SETUP, the installer too: its manifest, a silent install, its entry
# among the installed programs, the installed window started from where the
# Start-menu entry points, a silent uninstall that leaves nothing behind;
# then the installer's pages as a person goes through them. Called by scripts/test-windows.sh with WINEPREFIX
# set and DISPLAY on a virtual display of its own, on which wine has run
# from the start; prints one line per check and exits 1 when any failed.
# Skips (exit 0) where there is no such display.
set -uo pipefail
build=$1
work=$2
setup=${3:-}
exe=$build/app/detagger.exe
cli=$build/cli/detagger-cli.exe
spyexe=$build/tests/windows/window-spy.exe

for tool in xdotool xwininfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "window: skipped: $tool is not installed"
    exit 0
  fi
done
if [ -z "${DISPLAY:-}" ]; then
  echo "window: skipped: no virtual display could be started"
  exit 0
fi
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

failures=0
pass() { echo "window: $*"; }
fail() { echo "FAIL: window: $*"; failures=$((failures + 1)); }
spy() { wine "$spyexe" "$@" 2>/dev/null | tr -d '\r'; }
# installed_program_running: a detagger.exe of this run's prefix is running
# (wine's processes name their Windows program on their command line).
installed_program_running() {
  local pid
  for pid in $(pgrep -f 'Detagger.detagger\.exe' || true); do
    grep -qxF "WINEPREFIX=$WINEPREFIX" <<< "$(tr '\0' '\n' 2>/dev/null < "/proc/$pid/environ")" && return 0
  done
  return 1
}
# The line of control ID in the listing of the window titled $2.
control() { spy list "$2" ${3:+"$3"} | awk -v id="$1" '$1 == "control" && $2 == id'; }
text_of() { control "$@" | sed 's/.* text=//'; }
rect_of() { control "$@" | awk '{print $4, $5, $6, $7}'; }
focused() { spy list "$1" ${2:+"$2"} | awk '$1 == "control" && / focus /{print $2}'; }
# Pointer to a point of the main window's client area, and a click there.
origin_x=71
origin_y=99
point() { xdotool mousemove $((origin_x + $1)) $((origin_y + $2)); sleep 0.2; }
click() { point "$1" "$2"; xdotool click 1; }
winpath() { winepath -w "$1" 2>/dev/null; }
# A modal box leaves the screen a moment before its owner takes input
# again, and the key that closed it is still on its way; under wine a click
# in between is lost or lands in the next box. The next step waits, at a
# person's pace.
settle() {
  for _ in $(seq 50); do [ "$(spy enabled Detagger DetaggerForm1)" = enabled ] && break; sleep 0.1; done
  sleep 0.5
}
# Clicks `button` until the box titled `title` is up. Right after an
# earlier box has gone, wine on a display without a window manager can
# drop a click while the window is activated again; a person clicks again.
click_for_box() {  # button title
  for _ in 1 2 3 4 5; do
    click $(centre "$1")
    spy wait "$2" 2 '#32770' && grep -q '^window' <<< "$(spy list "$2" '#32770')" && return 0
  done
  return 1
}
# On a display without a window manager the keys go to the window under
# the pointer: before typing into a dialog, the pointer moves onto it.
onto() {  # title class
  local x= y=
  for _ in $(seq 20); do
    read -r x y <<< "$(spy list "$1" "$2" | awk '$1 == "window" {print $4 + 6, $5 + 6}')"
    [ -n "$x" ] && break
    sleep 0.1
  done
  [ -n "$x" ] && xdotool mousemove "$x" "$y" && sleep 0.1
}
# The push buttons drawn with the default border (BS_DEFPUSHBUTTON), by id.
default_buttons() {  # title class
  local kind cid cls style
  spy list "$1" "$2" | while read -r kind cid cls _ _ _ _ style _; do
    [ "$kind" = control ] && [ "${cls,,}" = button ] || continue
    style=${style#style=}
    (( (style & 0xF) == 1 )) && printf '%s ' "$cid"
  done
}
expect_eq() {  # what expected actual
  if [ "$2" = "$3" ]; then pass "$1"; else fail "$1: expected '$2', got '$3'"; fi
}

# The controls by the ids a window spy shows, with the rectangle each must
# have at 96 dots per inch (the stored twips divided by 15) and its
# caption at start.
declare -A id=([Frame1]=100 [Check1]=101 [Command5]=102 [Command4]=103 [Command3]=104 [Command2]=105
               [Command1]=106 [Label3]=107 [Label2]=108 [Label1]=109)
declare -A rect=([Frame1]="24 104 425 57" [Check1]="40 128 81 17" [Command5]="304 288 137 41"
                 [Command4]="24 288 137 41" [Command3]="24 176 417 65" [Command2]="24 56 153 33"
                 [Command1]="24 8 153 33" [Label3]="24 256 417 17" [Label2]="192 64 257 17"
                 [Label1]="192 16 257 17")
declare -A caption=([Frame1]="Options" [Check1]="Include links" [Command5]="&Quit" [Command4]="&Information"
                    [Command3]="&Convert" [Command2]="&Output file" [Command1]="&Input file" [Label3]=""
                    [Label2]="" [Label1]="")
declare -A help=(
  [Command1]="Click Here to select the html source file to convert."
  [Command2]="Click here to select the text file to create."
  [Command3]="Click here to convert the input file to the output file."
  [Command4]="Click here to get more Information about this program."
  [Command5]="Click here to end ."
  [Frame1]="Here you can select which options to assign the conversion."
  [Check1]="By choosing this option, you include the address to linked objects in the html file."
  [Label1]="Here you can see wich input file you have selected."
  [Label2]="Here you can see wich output file you have selected."
  [Label3]="Here you can see small help messages.")
centre() { read -r x y w h <<< "${rect[$1]}"; echo $((x + w / 2)) $((y + h / 2)); }

# What the program file carries: the version, the icon's images, the
# manifest.
resources=$(spy resources "$(winpath "$exe")")
expect_eq "file description" "Html document to text file converter" \
  "$(sed -n 's/^version FileDescription=//p' <<< "$resources")"
expect_eq "file version" "2.00.0005" "$(sed -n 's/^version FileVersion=//p' <<< "$resources")"
expect_eq "product version" "2.00.0005" "$(sed -n 's/^version ProductVersion=//p' <<< "$resources")"
grep -qx 'icon 32x32 colours=16 bits=4' <<< "$resources" && pass "icon: 32 x 32 in 16 colours" ||
  fail "no 16-colour 32 x 32 icon: $(grep '^icon' <<< "$resources" | tr '\n' ' ')"
# Task bars, title bars and menus take 16, 24 and 48 pixels; larger views
# the rest. Each in true colour with its transparency.
expect_eq "icon: the other sizes" "16x16 24x24 48x48 64x64 128x128 256x256" \
  "$(awk '$1 == "icon" && $2 != "32x32" && $4 == "bits=32" {print $2}' <<< "$resources" | sort -n | tr '\n' ' ' | sed 's/ $//')"
grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' <<< "$resources" &&
  pass "manifest: common controls 6" || fail "manifest: no common controls 6"
grep -q '<dpiAware[^>]*>true</dpiAware>' <<< "$resources" && pass "manifest: DPI aware" ||
  fail "manifest: not DPI aware"

# The folder's "&" must show as itself in the labels and the caption.
mkdir -p "$work/window/R&D"
page="$work/window/R&D/page.htm"
out="$work/window/R&D/page.txt"
cp tests/fixtures/worked-example.htm "$page"

# Start: the window at its place, every control as stored.
started=$(date +%s%N)
wine "$exe" > "$work/window.log" 2>&1 &
app=$!
if ! spy wait Detagger 30 DetaggerForm1; then
  if ! kill -0 "$app" 2>/dev/null; then
    echo "window: skipped: wine cannot show a window here ($(tail -n1 "$work/window.log"))"
    exit 0
  fi
  fail "the window did not appear"
  exit 1
fi
pass "window shown $(( ($(date +%s%N) - started) / 1000000 )) ms after start"
expect_eq "client area on the screen (Win32)" "71 99 466 339" \
  "$(spy list Detagger DetaggerForm1 | awk '$1 == "window" {print $4, $5, $6, $7}')"
expect_eq "client area on the screen (X server)" "466x339+71+99" \
  "$(xwininfo -name Detagger | awk '/-geometry/ {print $2}')"
listing=$(spy list Detagger DetaggerForm1)
for name in "${!id[@]}"; do
  line=$(awk -v id="${id[$name]}" '$1 == "control" && $2 == id' <<< "$listing")
  read -r x y w h <<< "$(awk '{print $4, $5, $6, $7}' <<< "$line")"
  read -r ex ey ew eh <<< "${rect[$name]}"
  # The check box grows to the right to fit its caption, never narrower.
  if [ "$name" = Check1 ] && [ "${w:-0}" -ge "$ew" ]; then ew=$w; fi
  expect_eq "$name rectangle" "$ex $ey $ew $eh" "$x $y $w $h"
  expect_eq "$name caption" "${caption[$name]}" "$(sed 's/.* text=//' <<< "$line")"
done
grep -q "^control ${id[Check1]} .* checked " <<< "$listing" && pass "Include links ticked at start" ||
  fail "Include links not ticked at start"
expect_eq "focus at start" "${id[Command1]}" "$(focused Detagger DetaggerForm1)"

# Enter presses the focused push button on every road the focus takes, and
# that button alone has the default border: at start-up, after a file
# dialog, after Tab (here), after a message box and in About (below).
expect_eq "default border at start" "${id[Command1]} " "$(default_buttons Detagger DetaggerForm1)"
for road in "at start-up" "after a file dialog"; do
  onto Detagger DetaggerForm1
  xdotool key Return
  if spy wait "Open input file" 10 '#32770'; then
    pass "Enter $road opens the input dialog"
    onto "Open input file" '#32770'
    xdotool key Escape
    spy gone "Open input file" 10 '#32770' > /dev/null || fail "the input dialog did not close"
    settle
  else
    fail "Enter $road does nothing"
  fi
done
expect_eq "default border after a file dialog" "${id[Command1]} " "$(default_buttons Detagger DetaggerForm1)"

# Tab order: the buttons, then the check box, then round again; the
# default border goes with the focus, and no button has it on the box.
order=
borders=
onto Detagger DetaggerForm1
for _ in 1 2 3 4 5 6; do
  xdotool key Tab
  sleep 0.1
  order="$order $(focused Detagger DetaggerForm1)"
  borders="$borders/$(default_buttons Detagger DetaggerForm1)"
done
expect_eq "tab order" " 105 104 103 102 101 106" "$order"
expect_eq "default border along the tab order" "/105 /104 /103 /102 //106 " "$borders"
expect_eq "help line after Tab alone" "" "$(text_of "${id[Label3]}" Detagger DetaggerForm1)"

# The help line after the pointer moves over each control; the frame's own
# text shows over its bare inside, the check box's over the check box; the
# bare window area changes nothing.
for name in Command1 Command2 Command3 Command4 Command5 Check1 Label1 Label2 Label3 Frame1; do
  if [ "$name" = Frame1 ]; then point 300 140; else point $(centre "$name"); fi
  expect_eq "help line over $name" "${help[$name]}" "$(text_of "${id[Label3]}" Detagger DetaggerForm1)"
done
point 300 114
expect_eq "help line over the frame's border" "${help[Frame1]}" "$(text_of "${id[Label3]}" Detagger DetaggerForm1)"
point $(centre Command1)
point 8 150
expect_eq "help line over the bare window" "${help[Command1]}" "$(text_of "${id[Label3]}" Detagger DetaggerForm1)"

# A message box's text, then OK; the_icon says whether it showed an icon
# (which one, wine does not let another program tell).
message() {  # title -> the message box's text, then OK
  if ! spy wait "$1" 15 '#32770'; then echo "(no message)"; return; fi
  spy list "$1" '#32770' > "$work/box.txt"
  awk '$1 == "control" && $2 == 65535 {sub(/.* text=/, ""); print}' "$work/box.txt"
  onto "$1" '#32770'
  xdotool key Return
  spy gone "$1" 10 '#32770' > /dev/null
  settle
}
the_icon() { grep -q ' icon=shown' "$work/box.txt" && echo shown || echo none; }

# Convert before the files are chosen: the checks, with no icon.
click $(centre Command3)
expect_eq "Convert with no input" "You must select an input file" "$(message detagger)"
expect_eq "no icon on the check's message" none "$(the_icon)"
expect_eq "default border after a message box" "${id[Command3]} " "$(default_buttons Detagger DetaggerForm1)"
onto Detagger DetaggerForm1
xdotool key Return
expect_eq "Enter after a message box presses Convert" "You must select an input file" "$(message detagger)"

# Each file chosen by typing its path into the system's dialog.
choose() {  # button title path label
  click $(centre "$1")
  if ! spy wait "$2" 10 '#32770'; then fail "no dialog \"$2\""; return 1; fi
  spy list "$2" '#32770' > "$work/dialog.txt"
  onto "$2" '#32770'
  # The name goes into the dialog's file name field; keys typed before the
  # dialog takes them are typed again.
  local typed=
  for _ in 1 2 3 4 5; do
    xdotool type --delay 5 "$(winpath "$3")"
    typed=$(spy list "$2" '#32770' | awk '$1 == "control" && $2 == 1148 && $3 == "Edit" {sub(/.* text=/, ""); print}')
    [ "$typed" = "$(winpath "$3")" ] && break
    xdotool key End shift+Home BackSpace
    sleep 0.3
  done
  xdotool key Return
  spy gone "$2" 10 '#32770' || fail "dialog \"$2\" still up"
  # The dialog is gone from the screen a moment before the window has
  # opened the file; under wine a click in between can be lost, so the
  # next step waits for the label.
  [ -n "${4:-}" ] || return 0
  for _ in $(seq 50); do [ "$(text_of "${id[$4]}" Detagger DetaggerForm1)" = "$(winpath "$3")" ] && break; sleep 0.1; done
}
choose Command1 "Open input file" "$page" Label1
expect_eq "open dialog starts with its first entry" "HTML Document (*.htm)" \
  "$(awk '$1 == "control" && $2 == 1136 {sub(/.* text=/, ""); print}' "$work/dialog.txt")"
expect_eq "input label" "$(winpath "$page")" "$(text_of "${id[Label1]}" Detagger DetaggerForm1)"
click $(centre Command3)
expect_eq "Convert with no output" "You must select an output file" "$(message detagger)"
choose Command2 "Save output file as" "$out" Label2
in_caption=$(winpath "$page")
out_caption=$(winpath "$out")
expect_eq "save dialog starts with its second entry" "Text file (*.txt)" \
  "$(awk '$1 == "control" && $2 == 1136 {sub(/.* text=/, ""); print}' "$work/dialog.txt")"
expect_eq "output label" "$(winpath "$out")" "$(text_of "${id[Label2]}" Detagger DetaggerForm1)"
expect_eq "Convert caption, its paths' & doubled" "&Convert ${in_caption//&/&&} to ${out_caption//&/&&}" \
  "$(text_of "${id[Command3]}" Detagger DetaggerForm1)"
[ -f "$out" ] && [ ! -s "$out" ] && pass "output created empty when chosen" || fail "output not created empty"

# Convert by mouse, then by Alt+C: the completion message, and the output
# byte for byte what detagger-cli writes.
wine "$cli" "$page" "$work/window/cli.txt"
done_text="$(winpath "$page") was succesfully converted to $(winpath "$out")"
click $(centre Command3)
expect_eq "completion message after a click" "$done_text" "$(message detagger)"
expect_eq "icon on the completion message" shown "$(the_icon)"
cmp -s "$out" "$work/window/cli.txt" && pass "output byte-exact against detagger-cli" ||
  fail "output differs from detagger-cli's"
: > "$out"
onto Detagger DetaggerForm1
xdotool key alt+c
expect_eq "completion message after Alt+C" "$done_text" "$(message detagger)"
cmp -s "$out" "$work/window/cli.txt" && pass "output byte-exact after Alt+C" || fail "output differs after Alt+C"

# The output file chosen as the input too: refused, as on Linux, and
# nothing changes.
choose Command1 "Open input file" "$out"
expect_eq "same file refused" \
  "$out_caption\\nis already chosen as the output file. The input file and the output file must be different files." \
  "$(message detagger)"
expect_eq "input label kept after the refusal" "$in_caption" "$(text_of "${id[Label1]}" Detagger DetaggerForm1)"
cmp -s "$out" "$work/window/cli.txt" && pass "output untouched by the refusal" || fail "output changed by the refusal"

# A failed run: the input is gone when Convert opens it again.
mv "$page" "$page.away"
onto Detagger DetaggerForm1
xdotool key alt+c
failed=$(message detagger)
case $failed in
  "Cannot open the file $(winpath "$page") for reading:\\n"?*) pass "failed run: $failed" ;;
  *) fail "failed run's message: $failed" ;;
esac
expect_eq "icon on the failure message" shown "$(the_icon)"
mv "$page.away" "$page"

# During a run the window takes no input. The input here is a named pipe
# whose writer waits for a sign, so the run waits for its input, and the
# window is read while it does (no message box is up then, which would
# disable it too); then the text flows and the run completes.
slow="$work/window/slow.htm"
mkfifo "$slow"
{ while [ ! -e "$work/window/go" ]; do sleep 0.05; done; cat "$page"; } > "$slow" &
writer=$!
: > "$out"
choose Command1 "Open input file" "$slow" Label1
click $(centre Command3)
seen=no
for _ in $(seq 50); do
  if [ "$(spy enabled Detagger DetaggerForm1)" = disabled ]; then seen=yes; break; fi
  sleep 0.1
done
expect_eq "window disabled during a run" yes "$seen"
touch "$work/window/go"
expect_eq "completion message after the run" "$(winpath "$slow") was succesfully converted to $out_caption" \
  "$(message detagger)"
# A writer that never got its reader would wait for ever.
for _ in $(seq 100); do kill -0 "$writer" 2>/dev/null || break; sleep 0.1; done
kill "$writer" 2>/dev/null
wait "$writer" 2>/dev/null
expect_eq "window enabled again after the run" enabled "$(spy enabled Detagger DetaggerForm1)"
cmp -s "$out" "$work/window/cli.txt" && pass "output from the pipe byte-exact" || fail "output from the pipe differs"
choose Command1 "Open input file" "$page" Label1

# Two long paths: the Convert caption shortens both alike, as the Linux
# window does, and keeps "Convert", both file names and the word between
# them; the labels keep the whole paths.
long="$work/window/$(printf 'a%.0s' $(seq 80))/$(printf 'b%.0s' $(seq 80))"
mkdir -p "$long"
long_in="$long/long-input-page.htm"
long_out="$long/long-output-text.txt"
cp "$page" "$long_in"
choose Command1 "Open input file" "$long_in" Label1
choose Command2 "Save output file as" "$long_out" Label2
shortened=$(text_of "${id[Command3]}" Detagger DetaggerForm1)
case $shortened in
  "&Convert "*"\\long-input-page.htm to "*"\\long-output-text.txt")
    case $shortened in
      *…*) pass "long paths shortened in the Convert caption: $shortened (${#long_in} and ${#long_out} characters)" ;;
      *) fail "long paths not shortened in the Convert caption: $shortened" ;;
    esac ;;
  *) fail "Convert caption of two long paths: $shortened" ;;
esac
expect_eq "long input label whole" "$(winpath "$long_in")" "$(text_of "${id[Label1]}" Detagger DetaggerForm1)"
choose Command1 "Open input file" "$page" Label1
case $(text_of "${id[Command3]}" Detagger DetaggerForm1) in
  "&Convert ${in_caption//&/&&} to "*"\\long-output-text.txt") pass "a short path whole beside a long one" ;;
  *) fail "Convert caption of a short and a long path: $(text_of "${id[Command3]}" Detagger DetaggerForm1)" ;;
esac

# About and back.
click $(centre Command4)
spy gone Detagger 10 DetaggerForm1 && pass "main window hidden under About" || fail "main window still shown"
if spy wait About 10 DetaggerForm3; then
  expect_eq "About client area" "110 104 448 290" \
    "$(spy list About DetaggerForm3 | awk '$1 == "window" {print $4, $5, $6, $7}')"
  expect_eq "About credit line" "                 Detagger version 2.00 - 19©96" "$(text_of 100 About DetaggerForm3)"
  expect_eq "About label rectangle" "8 8 433 217" "$(rect_of 100 About DetaggerForm3)"
  expect_eq "About OK" "&OK" "$(text_of 101 About DetaggerForm3)"
  expect_eq "About OK rectangle" "8 240 169 41" "$(rect_of 101 About DetaggerForm3)"
  expect_eq "About focus" "101" "$(focused About DetaggerForm3)"
  expect_eq "About's default border" "101 " "$(default_buttons About DetaggerForm3)"
  onto About DetaggerForm3
  xdotool key Return
  spy gone About 10 DetaggerForm3 && spy wait Detagger 10 DetaggerForm1 &&
    pass "Enter on About's OK at its first showing" || fail "Enter on About's OK at its first showing"
  click $(centre Command4)
  spy wait About 10 DetaggerForm3 > /dev/null
  onto About DetaggerForm3
  xdotool key Tab
  expect_eq "About focus after Tab" "101" "$(focused About DetaggerForm3)"
  # The keyboard's close command counts as OK.
  xdotool key alt+F4
  spy gone About 10 DetaggerForm3 && spy wait Detagger 10 DetaggerForm1 && pass "Alt+F4 in About brings the main window back" ||
    fail "Alt+F4 in About"
  click $(centre Command4)
  spy wait About 10 DetaggerForm3 > /dev/null
  xdotool mousemove $((110 + 8 + 84)) $((104 + 240 + 20)) click 1
  spy gone About 10 DetaggerForm3 && pass "About hidden by OK" || fail "About still shown after OK"
  spy wait Detagger 10 DetaggerForm1 && pass "main window back" || fail "main window not back"
  expect_eq "labels kept across About" "$(winpath "$page")" "$(text_of "${id[Label1]}" Detagger DetaggerForm1)"
else
  fail "no About window"
fi

# Quit: the question with No as the default button; Return answers No.
if click_for_box Command5 Detagger; then
  box=$(spy list Detagger '#32770')
  expect_eq "quit question" "Are you sure you want to quit ?" \
    "$(awk '$1 == "control" && $2 == 65535 {sub(/.* text=/, ""); print}' <<< "$box")"
  grep -q ' icon=shown' <<< "$box" && pass "icon on the quit question" || fail "no icon on the quit question"
  no=$(awk '$1 == "control" && /text=&No$/' <<< "$box")
  grep -q ' focus ' <<< "$no" && [ $(( $(sed 's/.*style=\(0x[0-9a-f]*\).*/\1/' <<< "$no") & 0xF )) -eq 1 ] &&
    pass "No is the default button" || fail "No is not the default: $no"
  onto Detagger '#32770'
  xdotool key Return
  spy gone Detagger 10 '#32770' > /dev/null
  settle
  sleep 0.3
  kill -0 "$app" 2>/dev/null && spy wait Detagger 1 DetaggerForm1 && pass "No keeps the program running" ||
    fail "the program ended on No"
  click_for_box Command5 Detagger || fail "no quit question the second time"
  onto Detagger '#32770'
  xdotool key alt+y
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app" 2>/dev/null; then fail "the program still runs after Yes"; else pass "Yes ends the program"; app=; fi
else
  fail "no quit question"
fi
[ -f "$out" ] && cmp -s "$out" "$work/window/cli.txt" && pass "output intact after the end" ||
  fail "output changed at the end"

# The installer, silent both ways. What it leaves is read from the prefix's
# drive and registry; the program's own files are compared byte for byte.
if [ -n "$setup" ]; then
  drive="$WINEPREFIX/drive_c"
  files() { (cd "$drive" && find . -path ./windows -prune -o -print | sort); }
  key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Detagger'
  reg_value() {  # name: the value of the uninstall entry, as reg prints it
    wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' |
      awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
  }
  # Its manifest asks for the screen's DPI; without it the system stretches
  # the pages into a blur at 144 DPI.
  grep -q '<dpiAware[^>]*>true</dpiAware>' <<< "$(spy resources "$(winpath "$setup")")" &&
    pass "installer manifest: DPI aware" || fail "installer manifest: not DPI aware"
  files > "$work/before-install.txt"
  wine "$setup" /S > /dev/null 2>&1
  installed="$drive/Program Files/Detagger"
  link="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Detagger.lnk"
  if cmp -s "$installed/detagger.exe" "$build/packages/Detagger/detagger.exe" &&
     cmp -s "$installed/detagger-cli.exe" "$build/packages/Detagger/detagger-cli.exe" && [ -f "$installed/README.txt" ]; then
    pass "installed into Program Files\\Detagger"
  else
    fail "installed files: $(ls "$installed" 2>&1 | tr '\n' ' ')"
  fi
  [ -f "$link" ] && grep -qa 'detagger.exe' "$link" && pass "Start-menu entry" || fail "no Start-menu entry"
  grep -q '2\.00\.0005' <<< "$(wine reg query "$key" /v DisplayVersion 2>/dev/null)" &&
    pass "listed among installed programs" || fail "not listed among installed programs"
  expect_eq "installed programs: publisher" "The Detagger developers" "$(reg_value Publisher)"
  # The size shown there, in KiB: the installed files', rounded up, give or
  # take a KiB a file.
  files_kib=$(( ($(cat "$installed/detagger.exe" "$installed/detagger-cli.exe" "$installed/README.txt" | wc -c) + 1023) / 1024 ))
  estimated=$(reg_value EstimatedSize)
  if [ -n "$estimated" ] && [ $((estimated)) -ge $((files_kib - 3)) ] && [ $((estimated)) -le $((files_kib + 3)) ]; then
    pass "installed programs: size $((estimated)) KiB"
  else
    fail "installed programs: size '$estimated', the files take $files_kib KiB"
  fi
  wine 'C:\Program Files\Detagger\detagger.exe' > "$work/window.log" 2>&1 &
  app=$!
  if spy wait Detagger 30 DetaggerForm1; then
    pass "installed window starts"
    # Its close box ends the program as Quit's Yes does, unasked.
    spy close Detagger DetaggerForm1
    for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app" 2>/dev/null && fail "close did not end the program" || pass "close ends the program"
  else
    fail "installed window did not start"
  fi
  kill "$app" 2>/dev/null
  app=
  wine 'C:\Program Files\Detagger\uninstall.exe' /S > /dev/null 2>&1
  # The uninstaller goes on in a copy of itself in the temporary folder,
  # which the system removes at the next start, as for any program that
  # cannot delete itself: wait for the copy to end, restart, then compare.
  for _ in $(seq 100); do
    [ ! -e "$installed" ] && ! wine reg query "$key" > /dev/null 2>&1 && ! pgrep -f '~nsu' > /dev/null && break
    sleep 0.1
  done
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  wineserver -p
  wineboot -r > /dev/null 2>&1
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  wineserver -p
  files > "$work/after-uninstall.txt"
  left=$(comm -13 "$work/before-install.txt" "$work/after-uninstall.txt" | grep -v '^\./users/[^/]*/Temp/~nsu[0-9]*\.tmp$')
  temp=$(comm -13 "$work/before-install.txt" "$work/after-uninstall.txt" | grep '^\./users/[^/]*/Temp/~nsu' || true)
  note=
  [ -z "$temp" ] || note=" (the uninstaller copy's empty folder $temp stays)"
  [ -z "$left" ] && pass "uninstall leaves no file$note" ||
    fail "left after uninstall: $(tr '\n' ' ' <<< "$left")"
  wine reg query "$key" > /dev/null 2>&1 && fail "registry key left after uninstall" ||
    pass "uninstall removes its registry key"
fi

# The installer as a person runs it: its pages name the product, Install on
# the folder page, then the last page offers "Run Detagger", ticked, and
# Finish starts the installed program.
if [ -n "$setup" ]; then
  # The title is the caption and the page's own, which the pages leave a
  # space.
  title="Detagger 2.00.0005 Setup "
  wine "$setup" > "$work/setup.log" 2>&1 &
  installer=$!
  if spy wait "$title" 30 '#32770'; then
    pages=$(spy list "$title" '#32770')
    grep -q ' text=Detagger 2\.00\.0005 *$' <<< "$pages" && ! grep -qi 'nullsoft' <<< "$pages" &&
      pass "installer pages name Detagger 2.00.0005" ||
      fail "installer pages: $(awk '$1 == "control" && $3 == "Static" {sub(/.* text=/, ""); print}' <<< "$pages" | tr '\n' '|')"
    onto "$title" '#32770'
    xdotool key Return
    run=
    for _ in $(seq 100); do
      run=$(spy list "$title" '#32770' | awk '$1 == "control" && / text=&Run Detagger$/')
      [ -n "$run" ] && break
      sleep 0.1
    done
    grep -q ' checked ' <<< "$run" && pass "last page: Run Detagger, ticked" || fail "last page: no ticked Run Detagger: $run"
    onto "$title" '#32770'
    xdotool key Return
    if spy wait Detagger 30 DetaggerForm1; then
      pass "Finish starts the installed program"
      spy close Detagger DetaggerForm1
      spy gone Detagger 10 DetaggerForm1 || fail "the program started by Finish did not close"
      # Its window goes a moment before its process, which holds the
      # program file until then: an uninstaller started in between cannot
      # remove it.
      for _ in $(seq 100); do installed_program_running || break; sleep 0.1; done
      ! installed_program_running || fail "the program started by Finish was still running 10 s after its window closed"
    else
      fail "Finish did not start the program"
    fi
  else
    fail "the installer's window did not appear"
  fi
  for _ in $(seq 100); do kill -0 "$installer" 2>/dev/null || break; sleep 0.1; done
  kill "$installer" 2>/dev/null
  # The uninstaller's copy goes on after it returns; on a loaded machine it
  # takes some seconds.
  wine 'C:\Program Files\Detagger\uninstall.exe' /S > /dev/null 2>&1
  for _ in $(seq 300); do
    [ ! -e "$installed" ] && ! wine reg query "$key" > /dev/null 2>&1 && break
    sleep 0.1
  done
  [ ! -e "$installed" ] && pass "uninstalled again" ||
    fail "second uninstall left $(ls "$installed" 2>&1 | tr '\n' ' ')"
fi

# At 144 dots per inch every twip value scales by half as much again
# (twips x 144 / 1440, rounded).
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f > /dev/null 2>&1
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
wineserver -p
wine "$exe" > "$work/window.log" 2>&1 &
app=$!
if spy wait Detagger 30 DetaggerForm1; then
  expect_eq "client area at 144 DPI" "107 149 699 509" \
    "$(spy list Detagger DetaggerForm1 | awk '$1 == "window" {print $4, $5, $6, $7}')"
  expect_eq "Convert button at 144 DPI" "36 264 626 98" "$(rect_of "${id[Command3]}" Detagger DetaggerForm1)"
else
  fail "no window at 144 DPI"
fi
kill "$app" 2>/dev/null
app=
wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f > /dev/null 2>&1
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
wineserver -p

[ "$failures" -eq 0 ] || exit 1
