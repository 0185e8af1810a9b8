#!/usr/bin/env bash
# Runs a window test program on a virtual X server with a window manager, as
# a user's desktop has them. Skipped (77) where no X server can start.
#   x_window_test.sh PROGRAM
set -uo pipefail
program=$1
for tool in Xvfb xvfb-run openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool, so no real X server for this test"; exit 77; }
done
timeout 30 xvfb-run -a true >/dev/null 2>&1 || { echo "SKIP: the X server does not start here"; exit 77; }
export QT_QPA_PLATFORM=xcb
# On a real X server D-Bus and the platform's own plug-ins (unloaded before
# exit) keep allocations no suppression can name; our code's leaks are
# checked by the same paths in the offscreen tests.
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  # The window manager is up once it has announced itself on the root window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  "$1"
  rc=$?
  kill $wm 2>/dev/null
  wait $wm 2>/dev/null
  exit $rc
' _ "$program"
