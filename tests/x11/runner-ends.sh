#!/usr/bin/env bash
# The x11 runner ends as soon as its command has, with the command's status,
# also when the command left the window manager stopped (a test that died
# while it slowed the window manager down), and leaves no window manager
# running behind it.
set -u
runner="$(cd "$(dirname "$0")" && pwd)/run-under-x11.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$runner" sh -c 'echo "$QFM_TEST_WINDOW_MANAGER_PID" >"$1/wm"; kill -STOP "$QFM_TEST_WINDOW_MANAGER_PID"; exit 3' \
  sh "$work" &
runner_pid=$!
# Far below the test's own limit, so a runner that hangs is named.
end=$((SECONDS + 120))
while kill -0 "$runner_pid" 2>/dev/null && [ $SECONDS -lt $end ]; do
  sleep 0.1
done
if kill -0 "$runner_pid" 2>/dev/null; then
  echo "FAILED: the runner still waits for the stopped window manager"
  [ -s "$work/wm" ] && kill -CONT "$(cat "$work/wm")" 2>/dev/null
  wait "$runner_pid"
  exit 1
fi
wait "$runner_pid"
status=$?
failed=0
if [ "$status" -ne 3 ]; then
  echo "FAILED: the runner ended with $status, not its command's 3"
  failed=1
fi
if [ ! -s "$work/wm" ]; then
  echo "FAILED: the command did not run"
  failed=1
elif kill -0 "$(cat "$work/wm")" 2>/dev/null; then
  echo "FAILED: the window manager still runs"
  failed=1
fi
exit $failed
