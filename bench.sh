#!/usr/bin/env bash
# Installs what is missing, builds in Release, makes the large generated collection when it is
# not there yet (and, once, the other tools' copies of its text: an FTS5 trigram index for the
# sqlite3 shell, a plain export for ripgrep), and runs the benchmarks: one line per figure,
# each ratio measured against the other tool in the same run, with both sides' result counts.
# Every round and the tables of Google Benchmark go to build/bench/bench.log. The machine's
# load falls on both sides alike, but a loaded machine still makes the ratios noisy.
#   ./bench.sh [--medium DIR] [--large]
#   DIR: a data folder with the Access file of 20,000 questions
#   --large: then the same figures again on a generated collection of a million questions
#   (made once and kept, with the other tools' copies: about 24 GB of disk), each line's name
#   followed by @1M
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

medium=$root/bench/data/medium
million_run=0
while [ $# -gt 0 ]; do
    case "$1" in
        --medium) medium=$2; shift 2 ;;
        --large) million_run=1; shift ;;
        *) echo "usage: ./bench.sh [--medium DIR] [--large]" >&2; exit 2 ;;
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
million=$build/collections/million
log=$build/bench.log
mkdir -p "$work"
: >"$log"
# make_collection DIR QUESTIONS SUBJECTS
make_collection() {
    if [ ! -f "$1/large.sqlite" ] || [ ! -f "$1/settings.ini" ]; then
        echo "Making a generated collection ($2 questions, $3 subjects) in $1" >&2
        "$build/tools/collection/zarvel-make-collection" "$1" --questions "$2" --subjects "$3" \
            >>"$log"
    fi
    # The pages' scripts, fonts and pictures, as in the bundled data folder.
    cp -r data/milonic_src.js data/mmenudom.js data/fonts.css data/images "$1/"
}
make_collection "$large" 100000 3000
# Data folders that the reader may write its menu page into.
sample=$work/sample
rm -rf "$sample" && cp -rL tests/data/sample "$sample"  # its files may be links into data/

failed=0
run() { "$@" 2>>"$log" || failed=1; }

cli=$build/app/cli/zarvel-cli
gui_built=0
[ -x "$build/app/zarvel" ] && [ -x "$build/bench/zarvel-bare-webengine" ] && gui_built=1

# figures WORK COLLECTION SUFFIX: the figures that change with the collection's size. With a
# suffix (the million questions), the window's lines are held to their time beyond the fixed
# waits, the SQLite import to its wall time against the other tools'; the search's rounds are
# fewer there.
figures() {
    local w=$1 data=$2 suffix=$3
    local rounds=7 import_goal=() startup_goal=() click_goal=()
    if [ -n "$suffix" ]; then
        rounds=5
        import_goal=(--wall-goal=0.25 --rounds=1)
        startup_goal=(--goal=0.5)
        click_goal=(--goal=0.15)
    fi
    mkdir -p "$w"
    "$build/bench/zarvel-bench-peers" --large="$data" --work="$w" 2>>"$log"
    run "$build/bench/zarvel-bench-search" --cli="$cli" --large="$data" --work="$w" \
        --rounds=$rounds --suffix="$suffix"
    run "$build/bench/zarvel-bench-pages" --cli="$cli" --large="$data" --work="$w" \
        --suffix="$suffix" --benchmark_color=false
    if [ -z "$suffix" ] && [ -f "$medium/settings.ini" ]; then
        run "$build/bench/zarvel-bench-import" --cli="$cli" --medium="$medium" --large="$data" \
            --work="$w" --benchmark_color=false
    else
        [ -z "$suffix" ] && echo "import: skipped (no Access collection of 20,000 questions: ./bench.sh --medium DIR)"
        run "$build/bench/zarvel-bench-import" --cli="$cli" --large="$data" --work="$w" \
            "${import_goal[@]}" --suffix="$suffix" --benchmark_color=false
    fi
    run "$build/bench/zarvel-bench-memory" --cli="$cli" --large="$data" --sample="$sample" \
        --work="$w" --suffix="$suffix" --benchmark_color=false
    [ -z "$suffix" ] && run bench/serve_bench.sh "$build" "$data" "$w"
    [ -z "$suffix" ] && run bench/serve_load_bench.sh "$build" "$data" "$w"
    if [ $gui_built = 1 ]; then
        run scripts/with-display.sh "$build/bench/zarvel-bench-startup" --reader="$build/app/zarvel" \
            --bare="$build/bench/zarvel-bare-webengine" --cli="$cli" --large="$data" --work="$w" \
            "${startup_goal[@]}" --suffix="$suffix"
        run scripts/with-display.sh "$build/bench/zarvel-bench-click" --reader="$build/app/zarvel" \
            --bare="$build/bench/zarvel-bare-webengine" --cli="$cli" --large="$data" --work="$w" \
            "${click_goal[@]}" --suffix="$suffix"
    else
        echo "startup$suffix, click_to_fill$suffix: skipped (reader not built)"
    fi
}

echo "Figures (each ratio against the other tool, measured in turns in the same run):"
figures "$work" "$large" ""
if [ $million_run = 1 ]; then
    make_collection "$million" 1000000 30000
    echo "At a million questions ($million):"
    figures "$build/work-million" "$million" "@1M"
fi
exit $failed
