#!/usr/bin/env bash
# Installs what is missing, builds in Release, makes the large generated collection when it is
# not there yet (and, once, the other tools' copies of its text: an FTS5 trigram index for the
# sqlite3 shell, a plain export for ripgrep), and runs the benchmarks: one line per figure,
# each ratio measured against the other tool in the same run, with both sides' result counts.
# Every round and the tables of Google Benchmark go to build/bench/bench.log. The machine's
# load falls on both sides alike, but a loaded machine still makes the ratios noisy.
#   ./bench.sh [--medium DIR]    DIR: a data folder with the Access file of 20,000 questions
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

medium=$root/bench/data/medium
while [ $# -gt 0 ]; do
    case "$1" in
        --medium) medium=$2; shift 2 ;;
        *) echo "usage: ./bench.sh [--medium DIR]" >&2; exit 2 ;;
    esac
done

# The other tools: ripgrep and the sqlite3 shell; mdbtools for the import; GNU time for peak
# memory.
scripts/install-deps.sh ripgrep sqlite3 mdbtools time
build=$root/build/bench
mkdir -p "$build"
buildlog=$build/build.log
configure() {
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZARVEL_BENCH=ON -DZARVEL_TESTS=OFF \
          -DZARVEL_GUI="$1" >"$buildlog" 2>&1
}
# The desktop reader is only needed for the start-up figure; without it the rest still runs.
gui=OFF
pkg-config --exists Qt6WebEngineWidgets 2>/dev/null && gui=ON
if ! configure $gui; then
    [ $gui = ON ] && gui=OFF && configure OFF || { cat "$buildlog" >&2; exit 1; }
fi
cmake --build "$build" -j "$(nproc)" --target zarvel-cli zarvel-make-collection \
      zarvel-bench-search zarvel-bench-pages zarvel-bench-import zarvel-bench-memory \
      zarvel-bench-startup zarvel-bench-peers zarvel-bench-click >>"$buildlog" 2>&1 || { tail -50 "$buildlog" >&2; exit 1; }
if [ $gui = ON ]; then
    cmake --build "$build" -j "$(nproc)" --target zarvel zarvel-bare-webengine \
          >>"$buildlog" 2>&1 || rm -f "$build/app/zarvel"
fi

work=$build/work
large=$build/collections/large
log=$build/bench.log
mkdir -p "$work"
: >"$log"
if [ ! -f "$large/large.sqlite" ] || [ ! -f "$large/settings.ini" ]; then
    echo "Making the large collection (100,000 questions, 3,000 subjects) in $large" >&2
    "$build/tools/collection/zarvel-make-collection" "$large" >>"$log"
fi
# The pages' scripts, fonts and pictures, as in the bundled data folder.
cp -r data/milonic_src.js data/mmenudom.js data/fonts.css data/images "$large/"
# Data folders that the reader may write its menu page into.
sample=$work/sample
rm -rf "$sample" && cp -rL tests/data/sample "$sample"  # its files may be links into data/

# The phrases: a common Persian word (in about half the answers of the generated text), a
# two-letter word that the index cannot answer, the common word again within one top-level
# subject, and two common words together.
phrase="کتابخانه"
short_phrase="آب"
words_phrase="در کتابخانه"

failed=0
run() { "$@" 2>>"$log" || failed=1; }

cli=$build/app/cli/zarvel-cli
"$build/bench/zarvel-bench-peers" --large="$large" --work="$work" 2>>"$log"

echo "Figures (each ratio against the other tool, measured in turns in the same run):"
run "$build/bench/zarvel-bench-search" --cli="$cli" --large="$large" --work="$work" \
    --phrase="$phrase" --short-phrase="$short_phrase" --scoped-phrase="$phrase" \
    --words-phrase="$words_phrase"
run "$build/bench/zarvel-bench-pages" --large="$large" --work="$work" --benchmark_color=false
if [ -f "$medium/settings.ini" ]; then
    run "$build/bench/zarvel-bench-import" --cli="$cli" --medium="$medium" --large="$large" --work="$work" \
        --benchmark_color=false
else
    echo "import: skipped (no Access collection of 20,000 questions: ./bench.sh --medium DIR)"
fi
run "$build/bench/zarvel-bench-memory" --cli="$cli" --large="$large" \
    --sample="$sample" --work="$work" --phrase="$phrase" --short-phrase="$short_phrase" \
    --benchmark_color=false
run bench/serve_bench.sh "$build" "$large" "$work"
if [ -x "$build/app/zarvel" ] && [ -x "$build/bench/zarvel-bare-webengine" ]; then
    run scripts/with-display.sh "$build/bench/zarvel-bench-startup" --reader="$build/app/zarvel" \
        --bare="$build/bench/zarvel-bare-webengine" --large="$large" --work="$work"
    run scripts/with-display.sh "$build/bench/zarvel-bench-click" --reader="$build/app/zarvel" \
        --bare="$build/bench/zarvel-bare-webengine" --large="$large" --work="$work"
else
    echo "startup, click_to_fill: skipped (reader not built)"
fi
exit $failed
