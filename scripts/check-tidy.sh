#!/usr/bin/env bash
# Runs clang-tidy 14 (the checks in .clang-tidy) over the program's sources, on the compile
# commands of a build folder (default build/release, configured with
# -DCMAKE_EXPORT_COMPILE_COMMANDS=ON and built, for its generated headers); fails on a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
[ -f "$build/compile_commands.json" ] || {
    echo "check-tidy: no $build/compile_commands.json; configure with" \
         "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2
    exit 1
}
# The sources that the build compiles (a build without the windows leaves theirs out).
files=()
while IFS= read -r file; do
    if grep -qF "\"file\": \"$PWD/$file\"" "$build/compile_commands.json"; then files+=("$file"); fi
done < <(git ls-files 'app/*.cpp' 'browser/*.cpp' 'content/*.cpp' 'page/*.cpp' 'search/*.cpp' \
                      'server/*.cpp' 'tools/*.cpp')
# The build is GCC's: clang leaves its warning options alone rather than refuse them.
run-clang-tidy -p "$build" -j "$(nproc)" -quiet -extra-arg=-Wno-unknown-warning-option \
    "${files[@]}" > "$build/clang-tidy.log" 2>&1 || {
    sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" | grep -E 'warning:|error:' | sort -u >&2
    echo "check-tidy: findings above; all of it in $build/clang-tidy.log" >&2
    exit 1
}
