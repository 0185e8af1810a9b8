#!/usr/bin/env bash
# A newcomer's first command: scripts/run --demo under a virtual X server shows
# the main window within 30 s and prints the demo account; on SIGTERM the
# program closes cleanly and the demo blog stops with it.
#   demo_run_test.sh SOURCE_DIR SCREEN_GRAB ARTIFACTS_DIR
set -uo pipefail
root=$1 grab=$2 artifacts=$3
mkdir -p "$artifacts"
out=$(mktemp)
# A newcomer: homes of its own, nothing from other tests.
home=$(mktemp -d)
trap 'rm -rf "$out" "$home"' EXIT
mkdir -p "$home"/{config,data,cache,runtime}
chmod 700 "$home/runtime"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/runtime
unset MIRVANEL_HOME
export QT_QPA_PLATFORM=xcb

timeout 240 xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  root=$1 out=$2 grab=$3 artifacts=$4
  echo "starting scripts/run --demo"
  "$root/scripts/run" --demo >"$out" 2>&1 &
  run=$!
  # scripts/run builds first (nothing to do after scripts/test); the 30 s count from the start of the program.
  for _ in $(seq 1800); do
    pgrep -P $run -x mirvanel >/dev/null && break
    kill -0 $run 2>/dev/null || break
    sleep 0.1
  done
  shown=no
  for _ in $(seq 300); do
    if timeout 10 xwininfo -root -tree 2>/dev/null | grep -q "Power by BlogAPI"; then shown=yes; break; fi
    kill -0 $run 2>/dev/null || break
    sleep 0.1
  done
  if [ $shown = no ]; then echo "FAIL: no main window within 30 s"; cat "$out"; kill $run 2>/dev/null; exit 1; fi
  echo "main window shown"
  # The title as the window manager gets it: the caption once, with nothing appended.
  window=$(timeout 10 xwininfo -root -tree | grep "Power by BlogAPI" | head -1 | awk "{print \$1}")
  title=$(timeout 10 xprop -id "$window" _NET_WM_NAME)
  if echo "$title" | grep -Eq "= \"[^\"]*\(Power by BlogAPI\) - [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+\"\$"; then echo "title: $title"
  else echo "FAIL: window title $title"; kill $run 2>/dev/null; exit 1; fi
  sleep 1
  timeout 30 "$grab" "$artifacts/demo-run.png" || echo "note: no screen picture"
  # A second start only raises the running copy and ends at once.
  timeout 20 "$root/build/bin/mirvanel" || { echo "FAIL: a second start did not end with 0"; exit 1; }
  [ "$(timeout 10 xwininfo -root -tree | grep -c "Power by BlogAPI")" = 1 ] || { echo "FAIL: a second window"; exit 1; }
  program=$(pgrep -P $run -x mirvanel)
  blog=$(pgrep -P $run -x testblog)
  [ -n "$program" ] && [ -n "$blog" ] || { echo "FAIL: program or demo blog not found"; exit 1; }
  echo "closing the program ($program)"
  kill -TERM "$program"
  for _ in $(seq 300); do kill -0 $run 2>/dev/null || break; sleep 0.1; done
  if kill -0 $run 2>/dev/null; then echo "FAIL: the program did not end within 30 s"; cat "$out"; kill -KILL "$program"; fi
  wait $run
  rc=$?
  [ $rc -eq 0 ] || { echo "FAIL: scripts/run ended with $rc"; cat "$out"; exit 1; }
  for _ in $(seq 50); do kill -0 "$blog" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$blog" 2>/dev/null; then echo "FAIL: the demo blog still runs"; kill "$blog"; exit 1; fi
  exit 0
' _ "$root" "$out" "$grab" "$artifacts" || { echo "FAIL (see above); scripts/run said:"; cat "$out"; exit 1; }

grep -q "API address: http://127.0.0.1:" "$out" || { echo "FAIL: no address printed"; cat "$out"; exit 1; }
grep -q "user: *demo" "$out" && grep -q "password: *demo" "$out" || { echo "FAIL: no account printed"; cat "$out"; exit 1; }
echo "demo run: window shown, account printed, program and demo blog ended"
