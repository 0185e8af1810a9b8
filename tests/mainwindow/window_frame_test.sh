#!/usr/bin/env bash
# Under a window manager the main window's saved position is its frame's: a
# first start puts the frame, title bar included, at (10, 10), and a restart
# puts it back there. Skipped (77) where no X server can start.
#   window_frame_test.sh PROGRAM
set -uo pipefail
program=$1
for tool in Xvfb xvfb-run openbox xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool, so no real X server for this test"; exit 77; }
done
timeout 30 xvfb-run -a true >/dev/null 2>&1 || { echo "SKIP: the X server does not start here"; exit 77; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export MIRVANEL_HOME=$home QT_QPA_PLATFORM=xcb

timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  program=$1 log=$2
  openbox >/dev/null 2>&1 &
  # The window manager first: one that arrives after the window was shown
  # takes it over as it finds it.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  for round in 1 2; do
    "$program" >"$log" 2>&1 &
    pid=$!
    id=
    for _ in $(seq 300); do  # 60 s: a loaded machine starts it slowly
      kill -0 $pid 2>/dev/null || break
      id=$(xwininfo -root -tree 2>/dev/null | grep "Power by BlogAPI" | awk "{print \$1}" | head -1)
      [ -n "$id" ] && break
      sleep 0.2
    done
    [ -n "$id" ] || { echo "FAIL: no main window"; cat "$log"; exit 1; }
    # The frame is the window the window manager put the program'"'"'s window in.
    frame=$id
    for _ in $(seq 50); do
      parent=$(xwininfo -tree -id "$id" | sed -n "s/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p")
      root=$(xwininfo -root | sed -n "s/.*Window id: \(0x[0-9a-f]*\).*/\1/p")
      [ -n "$parent" ] && [ "$parent" != "$root" ] && { frame=$parent; break; }
      sleep 0.1
    done
    sleep 1
    x=$(xwininfo -id "$frame" | sed -n "s/.*Absolute upper-left X: *//p")
    y=$(xwininfo -id "$frame" | sed -n "s/.*Absolute upper-left Y: *//p")
    cy=$(xwininfo -id "$id" | sed -n "s/.*Absolute upper-left Y: *//p")
    echo "round $round: frame at $x,$y, window area at y $cy"
    [ "$frame" != "$id" ] || { echo "FAIL: no frame around the window"; exit 1; }
    [ "$x" = 10 ] && [ "$y" = 10 ] || { echo "FAIL: the frame is not at 10,10"; exit 1; }
    [ "$cy" -gt "$y" ] || { echo "FAIL: no title bar above the window area"; exit 1; }
    kill -TERM $pid
    wait $pid
  done
' _ "$program" "$home/program.log" || exit 1
grep -q "^window_top=10" "$home/config.ini" || { echo "FAIL: saved position"; cat "$home/config.ini"; exit 1; }
echo "the frame stays at 10,10"
