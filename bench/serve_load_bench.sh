#!/usr/bin/env bash
# The web edition under load, with wrk, on the large collection, in one run:
#   serve_load_pages: a subject page at 512 and at 2,000 connections against nginx serving the
#                     same bytes as a file (goal: throughput at least 0.5 of nginx's, p99 at
#                     most 3 times nginx's), the two in turns so that a busy machine slows both;
#   serve_load_fresh: result pages never asked for before (the search runs for each) at 256
#                     connections (goal: p99 at most 1 s);
#   serve_load_memory: the server's resident memory after 1,000,000 mixed requests (pages,
#                     repeated searches, fresh searches, files) against its memory when it began
#                     to serve (goal: at most 2 times).
# Every program gets folders of its own (HOME and the XDG folders under WORK).
#   bench/serve_load_bench.sh BUILD LARGE WORK    (bench.sh calls it with its own folders)
set -euo pipefail
build=$1 large=$2 work=$3
root=$(cd "$(dirname "$0")/.." && pwd)
command -v wrk >/dev/null && command -v nginx >/dev/null || PATH=$PATH:/usr/sbin
command -v wrk >/dev/null && command -v nginx >/dev/null || "$root/scripts/install-deps.sh"
cmake --build "$build" -j "$(nproc)" --target zarvel-cli >/dev/null

out=$work/serve_load
rm -rf "$out" && mkdir -p "$out/home/run" "$out/nginx/www" "$out/nginx/tmp"
export HOME=$out/home XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$out/home/config \
    XDG_RUNTIME_DIR=$out/home/run XDG_DATA_HOME=$out/home/data
seconds=${ZARVEL_SERVE_BENCH_SECONDS:-10}
threads=$(nproc)
[ "$threads" -gt 16 ] && threads=16
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

"$build/app/cli/zarvel-cli" serve --data "$large" --listen 127.0.0.1:0 --threads "$threads" \
    --connections 20000 --connections-per-address 20000 >"$out/serve.out" 2>"$out/serve.err" &
server=$!
pids+=("$server")
for _ in $(seq 1 600); do grep -q '^Serving' "$out/serve.out" 2>/dev/null && break; sleep 1; done
served=$(grep -o 'http://[^ ]*/' "$out/serve.out" | head -1)
[ -n "$served" ] || { echo "server did not start: $(cat "$out/serve.err")" >&2; exit 1; }
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$server/status"; }
start_rss=$(rss)

subject=$(sqlite3 "$large/large.sqlite" \
    "select subject_id from questions group by subject_id order by count(*) desc limit 1")
page_url="${served}?id=$subject"
curl -sf -o "$out/nginx/www/page.html" "$page_url"

# nginx with as many workers as the server has threads, serving the page's bytes.
front=""
for _ in $(seq 1 20); do
    candidate=$((20000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then front=$candidate; break; fi
done
cat >"$out/nginx/nginx.conf" <<CONF
daemon off;
worker_processes $threads;
pid $out/nginx/nginx.pid;
error_log $out/nginx/error.log;
worker_rlimit_nofile 65536;
events { worker_connections 8192; }
http {
    access_log off;
    client_body_temp_path $out/nginx/tmp;
    proxy_temp_path $out/nginx/tmp;
    fastcgi_temp_path $out/nginx/tmp;
    uwsgi_temp_path $out/nginx/tmp;
    scgi_temp_path $out/nginx/tmp;
    server {
        listen 127.0.0.1:$front backlog=8192;
        location / { root $out/nginx/www; try_files /page.html =404; }
    }
}
CONF
nginx -p "$out/nginx" -c "$out/nginx/nginx.conf" 2>"$out/nginx/start.err" &
pids+=($!)
for _ in $(seq 1 100); do curl -sf -o /dev/null "http://127.0.0.1:$front/" && break; sleep 0.1; done

ulimit -n 65536 2>/dev/null || true
# wrk's requests per second, median and p99 in ms, for one URL (and a script).
measure() {
    local c=$1; shift
    wrk -t4 -c"$c" -d"${seconds}s" --timeout 10s --latency "$@" >"$out/wrk.txt"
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

failed=0
for c in 512 2000; do
    read -r n1 _ np1 <<<"$(measure "$c" "http://127.0.0.1:$front/")"
    read -r z1 zm1 zp1 <<<"$(measure "$c" "$page_url")"
    read -r n2 _ np2 <<<"$(measure "$c" "http://127.0.0.1:$front/")"
    read -r z2 zm2 zp2 <<<"$(measure "$c" "$page_url")"
    awk -v c="$c" -v n1="$n1" -v n2="$n2" -v z1="$z1" -v z2="$z2" -v np1="$np1" -v np2="$np2" \
        -v zp1="$zp1" -v zp2="$zp2" -v zm1="$zm1" -v zm2="$zm2" -v bytes="$(wc -c <"$out/nginx/www/page.html")" '
        BEGIN {
            n = (n1 + n2) / 2; z = (z1 + z2) / 2; np = (np1 + np2) / 2; zp = (zp1 + zp2) / 2
            ok = (z / n >= 0.5 && zp <= 3 * np)
            printf "serve_load_pages %d connections: throughput %.2f of nginx (goal 0.5), p99 %.2f times nginx (goal 3) %s\n",
                   c, z / n, zp / np, (ok ? "PASS" : "FAIL")
            printf "  a subject page (%d bytes): %.0f requests/s, median %.2f ms, p99 %.2f ms; nginx %.0f requests/s, p99 %.2f ms\n",
                   bytes, z, (zm1 + zm2) / 2, zp, n, np
            exit ok ? 0 : 1
        }' || failed=1
done

read -r f fm fp <<<"$(measure 256 -s "$root/bench/serve_search_pages.lua" "$served" -- 4 2500)"
awk -v f="$f" -v fm="$fm" -v fp="$fp" 'BEGIN {
    printf "serve_load_fresh: p99 %.0f ms at 256 connections (goal 1000) %s\n", fp, (fp <= 1000 ? "PASS" : "FAIL")
    printf "  result pages never asked for before: %.0f requests/s, median %.0f ms\n", f, fm
    exit fp <= 1000 ? 0 : 1 }' || failed=1

# A million requests: pages of many subjects, repeated and fresh searches, files. wrk runs for
# its whole duration even once its threads have stopped: each thread that has made its share
# leaves a file, and wrk is stopped once all four have.
requests=${ZARVEL_SERVE_BENCH_REQUESTS:-1000000}
cat >"$out/mixed.lua" <<'LUA'
-- args: the requests in all, the threads, the folder of the files that say a thread is done.
local threads = 0
function setup(thread) thread:set("first", threads); threads = threads + 1 end
function init(args)
    n = first * 100000; limit = math.floor(tonumber(args[1]) / tonumber(args[2])); dir = args[3]
end
function request()
    n = n + 1
    local k = n % 10
    if k < 6 then return wrk.format("GET", "/?id=" .. (n % 3000 + 1)) end
    if k < 7 then return wrk.format("GET", "/?phrase=%DA%A9%D8%AA%D8%A7%D8%A8%D8%AE%D8%A7%D9%86%D9%87") end
    if k < 8 then return wrk.format("GET", "/?id=-1?page=" .. (n % 2500 + 1) ..
        "?phrase=%D8%AF%D8%B1%20%DA%A9%D8%AA%D8%A7%D8%A8%D8%AE%D8%A7%D9%86%D9%87?scope=-1") end
    if k < 9 then return wrk.format("GET", "/zarvel/web.css") end
    return wrk.format("GET", "/?id=" .. (n % 3000 + 1) .. "?page=2")
end
function response()
    done = (done or 0) + 1
    if done == limit then io.open(dir .. "/done." .. first, "w"):close(); wrk.thread:stop() end
end
LUA
rm -rf "$out/mixed" && mkdir -p "$out/mixed"
wrk -t4 -c256 -d900s --timeout 20s -s "$out/mixed.lua" "$served" -- "$requests" 4 "$out/mixed" \
    >"$out/mixed.txt" &
load=$!
while [ "$(find "$out/mixed" -name 'done.*' | wc -l)" -lt 4 ] && kill -0 "$load" 2>/dev/null; do
    sleep 0.5
done
kill -INT "$load" 2>/dev/null || true
wait "$load" || true
loaded=$(rss)
# At rest the server gives back what it kept for speed: it looks every five seconds.
sleep 7
after=$(rss)
made=$(awk '/requests in/ { print $1 }' "$out/mixed.txt")
awk -v s="$start_rss" -v l="$loaded" -v a="$after" -v n="$made" -v want="$requests" 'BEGIN {
    r = a / s
    printf "serve_load_memory: %.2f times the memory at the start (goal 2) %s\n", r, (r <= 2 ? "PASS" : "FAIL")
    printf "  %d KB when it began to serve, %d KB at the end of %d mixed requests (%.2f times), %d KB seven seconds later\n",
           s, l, n, l / s, a
    exit (r <= 2 && n >= want) ? 0 : 1 }' || failed=1
exit $failed
