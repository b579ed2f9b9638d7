#!/usr/bin/env bash
# Installs what is missing, builds, and opens the reader on the bundled sample collection.
# Extra arguments go to the reader instead, e.g. ./run.sh ~/my-collection/qa.mdb
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)" --target zarvel

args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--data "$PWD/data")
# The reader turns off the browser sandbox itself when run as root.
exec build/release/app/zarvel "${args[@]}"
