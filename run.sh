#!/usr/bin/env bash
# Installs what is missing, builds, and opens the reader on the bundled sample collection.
# Extra arguments go to the reader, e.g. ./run.sh --data ~/my-collection
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)" --target zarvel zarvel-cli

if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
args=("$@")
[[ " ${args[*]-} " == *" --data "* ]] || args=(--data "$PWD/data" "${args[@]}")
if [ -x build/release/app/zarvel ]; then
    exec build/release/app/zarvel "${args[@]}"
fi
exec build/release/app/cli/zarvel-cli render "${args[@]}"
