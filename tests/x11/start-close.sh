#!/usr/bin/env bash
# Starts the real program twice on a fresh program folder under an X server
# with a window manager: the splash, the tip of the day and the main window
# appear; closing the main window writes qfconfig.xml; the second start reads
# it back. The web engine's report of its set-up reaches the terminal only
# when the user's logging rules ask for it; as root, the program says why the
# engine's sandbox is off. Prints "N passed, N failed" at the end.
set -u
qfm="$1"
bindir="$(dirname "$qfm")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$bindir/lang" "$bindir/bookshelf_files" "$bindir/bookshelf_files_lib" "$work/"
export QFM_PROGRAM_FOLDER="$work"
# The default bookshelves go to the user's data and documents folders.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work}"
# As root the program turns the web engine's sandbox off itself, as a user
# who did not ask for it meets it.
if [ "$(id -u)" -eq 0 ]; then
  unset QTWEBENGINE_DISABLE_SANDBOX
fi

passed=0
failed=0
check() {
  if eval "$2"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $1"; fi
}

gone_window() {  # name, seconds
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    if ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

close_window() {  # exact name: wmctrl alone matches parts of names
  local id
  id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
  [ -n "$id" ] && wmctrl -i -c "$id"
}

wait_window() {  # name, seconds
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    if xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Closes a window and asks again while it is still there: under load the
# request can come before the window takes it.
close_until_gone() {  # exact name, seconds
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    close_window "$1"
    if gone_window "$1" 3; then return 0; fi
  done
  return 1
}

# Whether the process's soft limit of open descriptors is its hard limit.
descriptors_at_hard_limit() {  # pid
  awk '/^Max open files/ { found = 1; exit !($4 == $5) } END { if (!found) exit 1 }' \
    "/proc/$1/limits"
}

# Whether the web engine's report of its set-up (graphics, start
# parameters) is in what the program printed.
engine_report_printed() {
  grep -q -e '^Init Parameters:' -e '^GL Type:' "$work/out.log"
}

# The limits are generous: the program's first start on a loaded machine is
# slow, and each wait ends as soon as its window is there or gone. It starts
# with a desktop session's usual soft limit of descriptors. Its argument is
# the user's own logging rules, if any.
run_once() {
  if [ -n "$1" ]; then
    (ulimit -Sn 1024 && QT_LOGGING_RULES="$1" exec "$qfm") >"$work/out.log" 2>&1 &
  else
    (ulimit -Sn 1024 && exec "$qfm") >"$work/out.log" 2>&1 &
  fi
  pid=$!
  check "splash window appears" 'wait_window "Starting Quillframe Maker" 60'
  check "soft descriptor limit raised to the hard limit" 'descriptors_at_hard_limit "$pid"'
  check "tip of the day appears" 'wait_window "Tip of the Day" 60'
  check "tip of the day closes" 'close_until_gone "Tip of the Day" 60'
  check "main window appears with the product name" 'wait_window "Quillframe Maker" 60'
  check "splash is gone once the tip is closed" 'gone_window "Starting Quillframe Maker" 60'
  # Closing asks the window manager; under load the request can come before
  # the window takes it, so it is repeated while the program still runs.
  local end=$((SECONDS + 60))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $end ]; do
    close_window "Quillframe Maker"
    for _ in $(seq 1 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  check "program ends when its window closes" '! kill -0 "$pid" 2>/dev/null'
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

run_once ""
check "the engine's report of its set-up is not printed" '! engine_report_printed'
if [ "$(id -u)" -eq 0 ]; then
  check "as root, the program says why the sandbox is off" \
    'grep -q "^Running as root: the web engine.s sandbox is off" "$work/out.log"'
fi
check "qfconfig.xml written" '[ -f "$work/qfconfig.xml" ]'
check "qfconfig.xml has settings and bookshelves" \
  'grep -q "<configuration>" "$work/qfconfig.xml" && grep -q "<settings>" "$work/qfconfig.xml" && grep -q "<bookshelves" "$work/qfconfig.xml"'
# A hand-edited setting survives the second start and its save.
sed -i 's|<key>noiseWords</key><value/>|<key>noiseWords</key><value>alpha beta</value>|; s|<key>noiseWords</key><value></value>|<key>noiseWords</key><value>alpha beta</value>|' "$work/qfconfig.xml"
# The user who asks for the engine's report gets it.
run_once "qt.webenginecontext.info=true"
check "the engine's report is printed when the user's rules ask for it" 'engine_report_printed'
check "settings read back on the second start" 'grep -q "<value>alpha beta</value>" "$work/qfconfig.xml"'
check "no .bad file for a good configuration" '[ ! -e "$work/qfconfig.xml.bad" ]'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
