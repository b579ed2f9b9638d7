#!/usr/bin/env bash
# Installs what is missing, builds, and opens the reader on the bundled sample collection.
# Extra arguments go to the reader instead, e.g. ./run.sh ~/my-collection/qa.mdb
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)" --target zarvel zarvel-cli

if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--data "$PWD/data")
if [ -x build/release/app/zarvel ]; then
    exec build/release/app/zarvel "${args[@]}"
fi
# Without the window: the page as JSON; a collection named alone is its --data.
[[ ${args[0]} == -* ]] || args=(--data "${args[@]}")
exec build/release/app/cli/zarvel-cli render "${args[@]}"
