#!/usr/bin/env bash
# Installs what is missing, checks the format, the includes against the layers and clang-tidy's
# checks, builds, and runs every test: the unit and command-line tests, the tests in the real
# browser (under Xvfb when there is no display), the installed program and its Debian package
# (scripts/check-install.sh), and the same engine tests again in a build with the address and
# undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
jobs=$(nproc)

scripts/check-format.sh
scripts/check-layers.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVEL_WERROR=ON \
      -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
cmake --build build/release -j "$jobs"
scripts/check-tidy.sh build/release

# Qt WebEngine will not start as root with its sandbox on; ordinary users keep it.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
# A test that hangs fails alone, with its name, rather than running the whole run out of time.
scripts/with-display.sh ctest --test-dir build/release --output-on-failure -j "$jobs" --timeout 600

scripts/check-install.sh build/release

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DZARVEL_SANITIZE=ON -DZARVEL_GUI=OFF \
      -DZARVEL_WERROR=ON
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/sanitize --output-on-failure -j "$jobs" --timeout 900
