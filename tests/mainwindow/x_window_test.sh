#!/usr/bin/env bash
# Runs a window test program on a virtual X server with a window manager, as
# a user's desktop has them; with --tray also a panel's notification area
# (an XEmbed tray, where the program's icon is a window of its own). Skipped
# (77) where no X server, or no tray asked for, can start.
#   x_window_test.sh [--tray] PROGRAM
set -uo pipefail
tray=0
[ "${1:-}" = "--tray" ] && { tray=1; shift; }
program=$1
tools=(Xvfb xvfb-run openbox xdotool xprop xwininfo)
[ $tray = 1 ] && tools+=(trayer)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool, so no real X server (or tray) for this test"; exit 77; }
done
timeout 30 xvfb-run -a true >/dev/null 2>&1 || { echo "SKIP: the X server does not start here"; exit 77; }
export QT_QPA_PLATFORM=xcb
# On a real X server D-Bus and the platform's own plug-ins (unloaded before
# exit) keep allocations no suppression can name; our code's leaks are
# checked by the same paths in the offscreen tests.
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
wmlog=$(mktemp)
trap 'rm -f "$wmlog"' EXIT
timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  # Under load the server may still be starting: wait until it answers.
  for _ in $(seq 100); do
    xprop -root >/dev/null 2>&1 && break
    sleep 0.1
  done
  # The window manager is up once it has announced itself on the root
  # window; one that could not start is started again.
  up=0
  for _ in $(seq 100); do
    if [ -z "${wm:-}" ] || ! kill -0 $wm 2>/dev/null; then
      openbox >>"$2" 2>&1 &
      wm=$!
    fi
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && { up=1; break; }
    sleep 0.1
  done
  if [ $up = 0 ]; then
    echo "FAIL: the window manager did not start:"; cat "$2"; exit 1
  fi
  if [ "$3" = 1 ]; then
    # A panel along the top with only the tray; the test waits for the tray
    # itself to be ready.
    trayer --edge top --align right --widthtype request --height 24 --SetDockType true >>"$2" 2>&1 &
    panel=$!
    for _ in $(seq 100); do
      xdotool search --classname trayer >/dev/null 2>&1 && break
      sleep 0.1
    done
  fi
  "$1"
  rc=$?
  [ -n "${panel:-}" ] && kill $panel 2>/dev/null
  # A window manager gone midway leaves windows without keys.
  if ! kill -0 $wm 2>/dev/null; then
    echo "the window manager ended during the test:"; cat "$2"
  fi
  kill $wm 2>/dev/null
  wait $wm 2>/dev/null
  exit $rc
' _ "$program" "$wmlog" "$tray"
