#!/usr/bin/env bash
# Runs a command under a private Xvfb server with the openbox window manager
# (or the one QFM_TEST_WINDOW_MANAGER names: fluxbox), then stops
# both. Used for tests that need a real X server. Xvfb chooses a free display
# number itself, so runs in parallel never share a server.
set -u
# Listing a test executable's tests needs no X server (the build lists them
# to register each test with ctest).
for argument in "$@"; do
  if [ "$argument" = --gtest_list_tests ]; then
    exec "$@"
  fi
done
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
# A client can fail to connect for a moment after the server has given its
# number (seen while other servers start and stop beside it): a window
# manager that could not connect is started again, and the command never
# runs without one, as a close request would then reach nobody.
wm_pid=""
wm_up=false
end=$((SECONDS + 120))
while [ $SECONDS -lt $end ]; do
  if [ -z "$wm_pid" ] || ! kill -0 "$wm_pid" 2>/dev/null; then
    [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null
    case "${QFM_TEST_WINDOW_MANAGER:-openbox}" in
      # With a home of its own, where it writes its first settings, and no
      # keys of its own (its own take Ctrl with the function keys).
      fluxbox)
        mkdir -p "$fifo_dir/.fluxbox"
        : >"$fifo_dir/.fluxbox/keys"
        echo "session.keyFile: $fifo_dir/.fluxbox/keys" >"$fifo_dir/.fluxbox/init"
        HOME="$fifo_dir" fluxbox >/dev/null 2>&1 &
        ;;
      *) openbox --sm-disable >/dev/null 2>&1 & ;;
    esac
    wm_pid=$!
  fi
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    wm_up=true
    break
  fi
  sleep 0.1
done
if ! $wm_up; then
  echo "run-under-x11: the window manager did not start" >&2
  kill "$wm_pid" "$xvfb_pid" 2>/dev/null
  exit 1
fi
# Tests that slow the window manager down on purpose stop and resume it.
export QFM_TEST_WINDOW_MANAGER_PID="$wm_pid"
"$@"
status=$?
# A test that ended while it had the window manager stopped left it so, and
# a stopped process holds the request to end until it is let go on.
kill "$wm_pid" 2>/dev/null
kill -CONT "$wm_pid" 2>/dev/null
kill "$xvfb_pid" 2>/dev/null
wait "$wm_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $status
