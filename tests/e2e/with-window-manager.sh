#!/usr/bin/env bash
# with-window-manager.sh COMMAND...: runs the command on the current display with a window
# manager (Openbox) that frames its windows, as a desktop does; the manager ends with it.
set -euo pipefail
command -v openbox >/dev/null || { echo "with-window-manager: openbox is missing" >&2; exit 1; }
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null || true; wait "$manager" 2>/dev/null || true' EXIT
"$@"
