#!/usr/bin/env bash
# Debian's nginx in front of two zarvel-cli serve instances on two copies of the sample, under
# the prefix /qa/, as docs/ARCHITECTURE.md's example has it: pages, the pictures from the data
# folder, revalidation against either instance, compression. Exits 0 when all of it holds.
#   scripts/try-nginx.sh ZARVEL-CLI
set -euo pipefail
cli=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
command -v nginx >/dev/null || PATH=$PATH:/usr/sbin
command -v nginx >/dev/null || { echo "try-nginx: no nginx (scripts/install-deps.sh)" >&2; exit 1; }
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CACHE_HOME=$work/home/cache XDG_CONFIG_HOME=$work/home/config \
    XDG_RUNTIME_DIR=$work/home/run XDG_DATA_HOME=$work/home/data
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"

failed=0
check() {  # what, then the command that must succeed
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failed=1; fi
}

# The two instances, each on its own copy and its own cache.
ports=()
for n in 1 2; do
    mkdir -p "$work/copy$n"
    cp -rL "$root/tests/data/sample" "$work/copy$n/data"
    cp -r "$root/data/milonic_src.js" "$root/data/mmenudom.js" "$root/data/fonts.css" \
        "$root/data/images" "$work/copy$n/data/"
    rm -f "$work/copy$n/data/Tirmand.html"
    XDG_CACHE_HOME=$work/home/cache$n "$cli" serve --data "$work/copy$n/data" \
        --listen 127.0.0.1:0 --base-path /qa/ --connections-per-address 10000 \
        >"$work/serve$n.out" 2>"$work/serve$n.err" &
    pids+=($!)
    for _ in $(seq 1 300); do grep -q '^Serving' "$work/serve$n.out" && break; sleep 0.2; done
    port=$(grep -o 'http://127.0.0.1:[0-9]*' "$work/serve$n.out" | grep -o '[0-9]*$' || true)
    [ -n "$port" ] || { echo "try-nginx: instance $n did not start: $(cat "$work/serve$n.err")" >&2; exit 1; }
    ports+=("$port")
done

# nginx on a free port, in the foreground of its own process, with the docs' configuration.
front=""
for _ in $(seq 1 20); do
    candidate=$((20000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then front=$candidate; break; fi
done
[ -n "$front" ] || { echo "try-nginx: no free port" >&2; exit 1; }
mkdir -p "$work/nginx/cache" "$work/nginx/tmp"
cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path $work/nginx/tmp;
    proxy_temp_path $work/nginx/tmp;
    fastcgi_temp_path $work/nginx/tmp;
    uwsgi_temp_path $work/nginx/tmp;
    scgi_temp_path $work/nginx/tmp;
    upstream zarvel {
        least_conn;
        server 127.0.0.1:${ports[0]};
        server 127.0.0.1:${ports[1]};
        keepalive 64;
    }
    proxy_cache_path $work/nginx/cache keys_zone=zarvel:10m max_size=100m inactive=1d;
    server {
        listen 127.0.0.1:$front;
        gzip on;
        gzip_proxied any;
        gzip_types text/css text/javascript application/json;
        location /qa/ {
            proxy_pass http://zarvel;
            proxy_http_version 1.1;
            proxy_set_header Connection "";
            proxy_set_header Host \$host;
            proxy_set_header X-Forwarded-Proto \$scheme;
            proxy_cache zarvel;
            proxy_cache_valid 200 10m;
            proxy_cache_revalidate on;
            proxy_cache_use_stale error timeout updating http_503;
            proxy_next_upstream error timeout http_503;
        }
        location /qa/images/ {
            alias $work/copy1/data/images/;
            gzip_static on;
            expires 1d;
        }
    }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>"$work/nginx/start.err" &
pids+=($!)
for _ in $(seq 1 100); do curl -s -o /dev/null "http://127.0.0.1:$front/qa/" && break; sleep 0.1; done

status() { curl -s -o /dev/null -w '%{http_code}' "$@"; }
header() { curl -s -D - -o /dev/null "${@:2}" | tr -d '\r' | awk -v h="$1" 'tolower($1) == tolower(h) ":" { $1 = ""; sub(/^ /, ""); print }'; }
site=http://127.0.0.1:$front/qa

check "a subject page through the front" test "$(status "$site/?id=17")" = 200
check "a search through the front" test "$(status "$site/?phrase=%D8%B2%D9%85%D8%A7%D9%86")" = 200
check "the JSON search through the front" test "$(status "$site/api/search?phrase=%D8%B2%D9%85%D8%A7%D9%86")" = 200
check "a picture from the data folder" test "$(status "$site/images/abcd.jpg")" = 200
check "the prefix on every address" \
    bash -c "curl -s '$site/?id=17' | grep -qE 'href=\"/qa/' && ! curl -s '$site/?id=17' | grep -qE '(src|href)=\"/(zarvel|images)/'"
tag1=$(header ETag "http://127.0.0.1:${ports[0]}/qa/?id=17")
tag2=$(header ETag "http://127.0.0.1:${ports[1]}/qa/?id=17")
check "one tag from both instances" test -n "$tag1" -a "$tag1" = "$tag2"
check "a tag from one is good at the other" \
    test "$(status -H "If-None-Match: $tag1" "http://127.0.0.1:${ports[1]}/qa/?id=12")" = 304
check "revalidation through the front" test "$(status -H "If-None-Match: $tag1" "$site/?id=12")" = 304
check "pages compressed on the way" \
    test "$(header Content-Encoding -H 'Accept-Encoding: gzip' "$site/?id=5?alphabet=1")" = gzip
check "nothing outside the prefix" test "$(status "http://127.0.0.1:$front/zarvel/web.css")" = 404
exit $failed
