#!/usr/bin/env bash
# Runs a command that opens windows: on the desktop's display when there is one, otherwise on a
# virtual one under xvfb-run. The one place the scripts decide this.
#   scripts/with-display.sh COMMAND [ARGUMENTS...]
set -euo pipefail
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$@"
fi
command -v xvfb-run >/dev/null ||
    { echo "with-display: no display and no xvfb-run (Debian: xvfb xauth)" >&2; exit 1; }
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
