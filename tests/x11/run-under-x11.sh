#!/usr/bin/env bash
# Runs a command under a private Xvfb server with the openbox window manager,
# then stops both. Used for tests that need a real X server.
set -u
display=""
for n in $(seq 90 190); do
  if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
    display=":$n"
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    # Wait for the server to accept clients; another run may have taken the number.
    for _ in $(seq 1 50); do
      if [ -e "/tmp/.X11-unix/X${n}" ]; then break; fi
      if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
      sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X${n}" ]; then
      break
    fi
    display=""
  fi
done
if [ -z "$display" ]; then
  echo "run-under-x11: no free X display" >&2
  exit 1
fi
export DISPLAY="$display"
export QT_QPA_PLATFORM=xcb
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
# Give the window manager a moment to take the screen.
for _ in $(seq 1 30); do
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
