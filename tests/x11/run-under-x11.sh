#!/usr/bin/env bash
# Runs a command under a private Xvfb server with the openbox window manager,
# then stops both. Used for tests that need a real X server. Xvfb chooses a
# free display number itself, so runs in parallel never share a server.
set -u
fifo_dir="$(mktemp -d)"
trap 'rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo_dir/display" >/dev/null 2>&1 &
xvfb_pid=$!
number=""
if read -r -t 30 number <"$fifo_dir/display" && [ -n "$number" ]; then
  :
else
  echo "run-under-x11: the X server did not start" >&2
  kill "$xvfb_pid" 2>/dev/null
  exit 1
fi
export DISPLAY=":$number"
export QT_QPA_PLATFORM=xcb
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
# Wait until the window manager has taken the screen (slow on a loaded
# machine; the loop ends as soon as it has).
for _ in $(seq 1 300); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break; fi
  sleep 0.1
done
"$@"
status=$?
kill "$wm_pid" 2>/dev/null
kill "$xvfb_pid" 2>/dev/null
wait "$wm_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $status
