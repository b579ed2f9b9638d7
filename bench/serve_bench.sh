#!/usr/bin/env bash
# The serve figures, with wrk: zarvel-cli serve on the large collection under 64 connections.
#   serve_page:   requests per second for a subject page, against the same HTTP library serving
#                 that page's bytes as a static file (goal: at least 0.5 of it).
#   serve_search: a search of a common word under the same load: median and p99 latency, p99
#                 against the page's p99 (goal: below 10 times). The same search again comes
#                 from the server's result cache; the line below it gives the figures of
#                 result pages asked for the first time, which run the search each time.
# Both sides run in turns, so that a busy machine slows both alike.
#   bench/serve_bench.sh BUILD LARGE WORK    (bench.sh calls it with its own folders)
set -euo pipefail
build=$1 large=$2 work=$3
root=$(cd "$(dirname "$0")/.." && pwd)
command -v wrk >/dev/null || "$root/scripts/install-deps.sh"
cmake --build "$build" -j "$(nproc)" --target zarvel-cli zarvel-bench-static-server >/dev/null

threads=$(nproc)
[ "$threads" -gt 16 ] && threads=16
connections=64
seconds=${ZARVEL_SERVE_BENCH_SECONDS:-10}
out=$work/serve
mkdir -p "$out"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# Waits for a server's "Serving http://…/" line and prints the address.
address_of() {
    local file=$1
    for _ in $(seq 1 600); do
        if grep -q '^Serving' "$file" 2>/dev/null; then
            grep -o 'http://[^ ]*/' "$file" | head -1
            return 0
        fi
        sleep 1
    done
    echo "server did not start: $(cat "$file")" >&2
    return 1
}

# The server's folders are the benchmark's own, whatever the caller's.
own=$work/own-serve
rm -rf "$own/config" "$own/data" "$own/runtime"
mkdir -p "$own/home" "$own/config" "$own/data" "$own/runtime"
chmod 700 "$own/runtime"
HOME=$own/home XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$own/config XDG_DATA_HOME=$own/data \
    XDG_RUNTIME_DIR=$own/runtime "$build/app/cli/zarvel-cli" serve --data "$large" \
    --listen 127.0.0.1:0 --threads "$threads" >"$out/serve.out" 2>"$out/serve.err" &
pids+=($!)
served=$(address_of "$out/serve.out")

# The subject with the most questions, and a common word of the generated answers.
subject=$(sqlite3 "$large/large.sqlite" \
    "select subject_id from questions group by subject_id order by count(*) desc limit 1")
page_url="${served}?id=$subject"
search_url="${served}?phrase=%DA%A9%D8%AA%D8%A7%D8%A8%D8%AE%D8%A7%D9%86%D9%87&scope=-1"
curl -sf -o "$out/page.html" "$page_url"
curl -sf -o /dev/null "$search_url"

"$build/bench/zarvel-bench-static-server" "$out/page.html" "$threads" >"$out/static.out" &
pids+=($!)
static_url=$(address_of "$out/static.out")

# wrk's figures for one URL (and a script): requests per second, median and p99 latency in ms.
measure() {
    wrk -t4 -c"$connections" -d"${seconds}s" --latency "$@" >"$out/wrk.txt"
    awk '
        function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0;
                         if (v ~ /s$/) return v * 1000; return v }
        /Requests\/sec:/ { rps = $2 }
        $1 == "50%" { p50 = ms($2) }
        $1 == "99%" { p99 = ms($2) }
        /Non-2xx/ { bad = $NF }
        END { if (bad > 0) { print "non-2xx answers: " bad > "/dev/stderr"; exit 1 }
              printf "%s %s %s\n", rps, p50, p99 }' "$out/wrk.txt"
}

read -r s1 _ _ <<<"$(measure "$static_url")"
read -r p1 pm1 pp1 <<<"$(measure "$page_url")"
read -r s2 _ _ <<<"$(measure "$static_url")"
read -r p2 pm2 pp2 <<<"$(measure "$page_url")"
read -r q1 qm1 qp1 <<<"$(measure "$search_url")"
read -r q2 qm2 qp2 <<<"$(measure "$search_url")"
# Pages of the results that no one asked for before: the search run each time.
pages_script=$root/bench/serve_search_pages.lua
read -r u1 um1 up1 <<<"$(measure -s "$pages_script" "$served" -- 4 2500)"

awk -v s1="$s1" -v s2="$s2" -v p1="$p1" -v p2="$p2" -v pm1="$pm1" -v pm2="$pm2" \
    -v pp1="$pp1" -v pp2="$pp2" -v q1="$q1" -v q2="$q2" -v qm1="$qm1" -v qm2="$qm2" \
    -v qp1="$qp1" -v qp2="$qp2" -v u1="$u1" -v um1="$um1" -v up1="$up1" -v c="$connections" -v t="$threads" -v bytes="$(wc -c <"$out/page.html")" '
    BEGIN {
        st = (s1 + s2) / 2; pg = (p1 + p2) / 2; ratio = pg / st
        printf "serve_page: ratio %.2f (goal 0.5) %s\n", ratio, (ratio >= 0.5 ? "PASS" : "FAIL")
        printf "  subject page (%d bytes) %.0f requests/s, static file %.0f requests/s; %d connections, %d server threads; page median %.2f ms, p99 %.2f ms\n",
               bytes, pg, st, c, t, (pm1 + pm2) / 2, (pp1 + pp2) / 2
        pagep99 = (pp1 + pp2) / 2; searchp99 = (qp1 + qp2) / 2
        r = searchp99 / pagep99
        printf "serve_search: ratio %.2f (goal below 10) %s\n", r, (r < 10 ? "PASS" : "FAIL")
        printf "  search of a common word %.0f requests/s, median %.2f ms, p99 %.2f ms; page p99 %.2f ms\n",
               (q1 + q2) / 2, (qm1 + qm2) / 2, searchp99, pagep99
        printf "  (a repeated search comes from the result cache; pages of results not asked for before: %.0f requests/s, median %.2f ms, p99 %.2f ms)\n",
               u1, um1, up1
        exit (ratio >= 0.5 && r < 10) ? 0 : 1
    }'
