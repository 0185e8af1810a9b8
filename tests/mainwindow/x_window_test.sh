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
  "$1"
  rc=$?
  # A window manager gone midway leaves windows without keys.
  if ! kill -0 $wm 2>/dev/null; then
    echo "the window manager ended during the test:"; cat "$2"
  fi
  kill $wm 2>/dev/null
  wait $wm 2>/dev/null
  exit $rc
' _ "$program" "$wmlog"
