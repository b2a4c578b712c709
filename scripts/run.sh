#!/usr/bin/env bash
# Installs what is missing, builds and starts Quillframe Maker.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
# The program and its program folder (language files, templates, the page
# editor); the tests and benchmarks are left for scripts/test.sh.
"$root/scripts/build.sh" qfm
build="${QFM_BUILD_DIR:-$root/build}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Quillframe Maker on a virtual X server (Xvfb)."
  echo "To see its window, run this command from a desktop session, or over 'ssh -X'."
  exec "$root/tests/x11/run-under-x11.sh" "$build/bin/qfm" "$@"
fi
exec "$build/bin/qfm" "$@"
