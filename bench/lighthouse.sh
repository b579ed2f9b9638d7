#!/usr/bin/env bash
# Lighthouse's scores of the web edition on its phone profile (Lighthouse 12's default: a
# mid-range phone on a slow 4G network, simulated): Performance, Accessibility, Best Practices
# and SEO of the home page, a subject page, a question page and a results page, served by
# zarvel-cli serve from a generated collection of 3,000 subjects, and of the page that lists
# the collections of a server of two (that one and the bundled sample). Goal: 95 or more in
# each.
# Performance is measured on this machine's processor, so a loaded machine scores lower; the
# other three do not depend on the load.
#   bench/lighthouse.sh [BUILD]    (BUILD: a build folder, build/release by default)
# Lighthouse is installed with npm into BUILD/lighthouse, and runs Debian's chromium. The
# reports (HTML and JSON) go to BUILD/lighthouse-work/reports/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
goal=95

"$root/scripts/install-deps.sh" chromium sqlite3
command -v npm >/dev/null || "$root/scripts/install-deps.sh" nodejs npm
cmake --build "$build" -j "$(nproc)" --target zarvel-cli zarvel-make-collection >/dev/null

tools=$build/lighthouse
if [ ! -x "$tools/node_modules/.bin/lighthouse" ]; then
    mkdir -p "$tools"
    npm install --prefix "$tools" --no-audit --no-fund --loglevel=error lighthouse@12 >&2
fi

# The server's and the browser's folders are the script's own, whatever the caller's.
work=$build/lighthouse-work
own=$work/own
rm -rf "$own" "$work/reports"
mkdir -p "$own/home" "$own/config" "$own/data" "$own/cache" "$own/runtime" "$work/reports"
chmod 700 "$own/runtime"
export HOME=$own/home XDG_CACHE_HOME=$own/cache XDG_CONFIG_HOME=$own/config \
    XDG_DATA_HOME=$own/data XDG_RUNTIME_DIR=$own/runtime

collection=$work/collection
if [ ! -f "$collection/large.sqlite" ]; then
    "$build/tools/collection/zarvel-make-collection" "$collection" --questions 20000 \
        --subjects 3000 >/dev/null
fi
cp -r "$root"/data/milonic_src.js "$root"/data/mmenudom.js "$root"/data/fonts.css \
    "$root"/data/images "$collection/"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
# Starts zarvel-cli serve with these --data arguments, its output in $work/NAME.out, and sets
# $served to its address once it listens.
serve() {
    local name=$1
    shift
    "$build/app/cli/zarvel-cli" serve "$@" --listen 127.0.0.1:0 --threads 4 \
        >"$work/$name.out" 2>"$work/$name.err" &
    pids+=($!)
    served=
    for _ in $(seq 1 600); do
        served=$(grep -o 'http://[^ ]*/' "$work/$name.out" 2>/dev/null | head -1) || true
        [ -n "$served" ] && return
        sleep 1
    done
    echo "the server did not start: $(cat "$work/$name.err")" >&2
    exit 1
}
rm -rf "$work/sample"
cp -r "$root/data" "$work/sample"
serve library --data "large=$collection" --data "sample=$work/sample"
library=$served
serve serve --data "$collection"

# A subject with questions and subjects below it, one of its questions, a common word.
subject=$(sqlite3 "$collection/large.sqlite" \
    "select s.id from subjects s where exists (select 1 from subjects c where c.parent_id = s.id)
     and exists (select 1 from questions q where q.subject_id = s.id) order by s.id limit 1")
question=$(sqlite3 "$collection/large.sqlite" \
    "select id from questions where subject_id = $subject order by id limit 1")
pages=(
    "home $served"
    "subject ${served}?id=$subject"
    "question ${served}?id=$subject?showId=$question"
    "results ${served}?phrase=%DA%A9%D8%AA%D8%A7%D8%A8&scope=-1"
    "library $library"
)

flags="--headless=new --disable-gpu --no-first-run --disable-background-networking"
flags+=" --disable-component-update --disable-sync"
[ "$(id -u)" -eq 0 ] && flags+=" --no-sandbox"

below=0
printf '%-9s %12s %14s %15s %5s\n' page Performance Accessibility "Best Practices" SEO
for entry in "${pages[@]}"; do
    name=${entry%% *}
    url=${entry#* }
    rm -rf "$own/chrome"
    CHROME_PATH=/usr/bin/chromium "$tools/node_modules/.bin/lighthouse" "$url" --quiet \
        --only-categories=performance,accessibility,best-practices,seo \
        --chrome-flags="$flags --user-data-dir=$own/chrome" \
        --output=json --output=html --output-path="$work/reports/$name" >/dev/null
    # One line of scores, and what each category did not pass.
    node - "$work/reports/$name.report.json" "$name" "$goal" <<'EOF' || below=1
const [file, name, goal] = process.argv.slice(2);
const report = require(file);
const ids = ['performance', 'accessibility', 'best-practices', 'seo'];
const scores = ids.map(id => Math.round(100 * (report.categories[id].score ?? 0)));
console.log(name.padEnd(9), String(scores[0]).padStart(12), String(scores[1]).padStart(14),
            String(scores[2]).padStart(15), String(scores[3]).padStart(5));
for (const id of ids) {
    for (const ref of report.categories[id].auditRefs) {
        const audit = report.audits[ref.id];
        if (ref.weight > 0 && audit.score !== null && audit.score < 1) {
            console.log(`          ${id}: ${ref.id} ${audit.displayValue ?? ''} (${audit.title})`);
        }
    }
}
process.exit(scores.every(s => s >= Number(goal)) ? 0 : 1);
EOF
done
echo "goal: $goal or more in each; reports in $work/reports/"
exit $below
