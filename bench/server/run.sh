#!/usr/bin/env bash
# Load test of keno-server on loopback: the client's profile restore (GET) and save (PUT) of a 3 KB
# profile and a ~20 KB badge picture at 64, 256 and 1,000 connections, next to nginx serving the same
# bytes as static files (about as fast as any HTTP server answers on this machine) and to a bare
# SQLite upsert loop of the same documents with the server's journal and sync settings (the most any
# save path on this disk can reach).
#
#   bench/server/run.sh [--duration S] [--server-bin PATH] [--upsert-bin PATH] [--threads N]
#                       [--server-threads N] [--server-workers N] [--devices N]
#                       [--connections "64 256 1000"] [--cores LIST] [--load-cores LIST]
#
# --cores pins keno-server, nginx and the upsert loop to the same cores (taskset -c LIST, also
# KENO_BENCH_CORES); nginx then runs as many workers as keno-server has socket threads. --load-cores
# pins wrk and curl (also KENO_LOAD_CORES). Builds nothing: point it at a built keno-server (default
# build/release/apps/keno-server) and bench_sqlite_upsert (default build/release/bench/). Needs wrk,
# nginx and curl. Everything runs in a temporary directory that is removed at the end.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

duration=10
server_bin="$root/build/release/apps/keno-server"
wrk_threads=""
server_threads=""
server_workers=""
devices=1000
connections="64 256 1000"
upsert_bin="$root/build/release/bench/bench_sqlite_upsert"
cores="${KENO_BENCH_CORES:-}"
load_cores="${KENO_LOAD_CORES:-}"
badge="$root/tests/e2e/fixtures/badges/earn.png"

usage() { sed -n '2,17p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; }

while [[ $# -gt 0 ]]; do
    case "$1" in
        --duration) duration="$2"; shift 2 ;;
        --server-bin) server_bin="$2"; shift 2 ;;
        --upsert-bin) upsert_bin="$2"; shift 2 ;;
        --cores) cores="$2"; shift 2 ;;
        --load-cores) load_cores="$2"; shift 2 ;;
        --threads) wrk_threads="$2"; shift 2 ;;
        --server-threads) server_threads="$2"; shift 2 ;;
        --server-workers) server_workers="$2"; shift 2 ;;
        --devices) devices="$2"; shift 2 ;;
        --connections) connections="$2"; shift 2 ;;
        -h|--help) usage; exit 0 ;;
        *) echo "run.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
    esac
done

for n in "$duration" "$devices"; do
    [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: expected a positive whole number, got '$n'" >&2; exit 2; }
done
for tool in wrk nginx curl; do
    command -v "$tool" >/dev/null || { echo "run.sh: $tool is not installed" >&2; exit 1; }
done
[[ -x "$server_bin" ]] || { echo "run.sh: no keno-server at $server_bin (build the release preset first)" >&2; exit 1; }
[[ -x "$upsert_bin" ]] || { echo "run.sh: no bench_sqlite_upsert at $upsert_bin (build the release preset first)" >&2; exit 1; }
[[ -f "$badge" ]] || { echo "run.sh: no badge picture at $badge" >&2; exit 1; }
for list in "$cores" "$load_cores"; do
    [[ -z "$list" || "$list" =~ ^[0-9]+([,-][0-9]+)*$ ]] || { echo "run.sh: expected a core list like 5,6 or 7-14, got '$list'" >&2; exit 2; }
done

# Prefixes that pin what follows to the measured cores, or to the load generator's.
pin=()
[[ -n "$cores" ]] && pin=(taskset -c "$cores")
load=()
[[ -n "$load_cores" ]] && load=(taskset -c "$load_cores")

machine_cores="$(nproc)"
if [[ -z "$wrk_threads" ]]; then
    if [[ -n "$load_cores" ]]; then
        wrk_threads=$(taskset -c "$load_cores" nproc)
    else
        wrk_threads=$(( machine_cores / 4 ))
    fi
    (( wrk_threads < 2 )) && wrk_threads=2
fi
# keno-server's default; nginx gets as many workers so both have the same number of event loops.
socket_threads="${server_threads:-2}"
max_conns=0
for c in $connections; do (( c > max_conns )) && max_conns=$c; done
# Every connection needs a descriptor in wrk, in the server and in nginx.
if (( $(ulimit -n) < max_conns + 256 )); then
    ulimit -n $(( max_conns + 256 )) 2>/dev/null || {
        echo "run.sh: open-file limit $(ulimit -n) is too low for $max_conns connections" >&2; exit 1; }
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/keno-bench.XXXXXX")"
server_pid=""
nginx_pid=""
cleanup() {
    [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    [[ -n "$nginx_pid" ]] && kill -QUIT "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

profile="$here/profile-3k.json"
profile_bytes=$(wc -c < "$profile")

# --- keno-server --------------------------------------------------------------------------------
umask 077
head -c 32 /dev/urandom | base64 | tr -d '\n=' | tr '+/' '-_' > "$work/admin-token"
mkdir -p "$work/badges"
cp "$badge" "$work/badges/"
badge_name="$(basename "$badge")"
server_args=(--listen 127.0.0.1:0 --db "sqlite:$work/bench.db" --admin-token-file "$work/admin-token"
             --badge-dir "$work/badges"
             --rate-device 1000000000:1000000000 --rate-ip 1000000000:1000000000 --log-level warn)
[[ -n "$server_threads" ]] && server_args+=(--threads "$server_threads")
[[ -n "$server_workers" ]] && server_args+=(--workers "$server_workers")
"${pin[@]}" "$server_bin" "${server_args[@]}" > "$work/server.out" 2> "$work/server.log" &
server_pid=$!
port=""
for _ in $(seq 100); do
    port="$(sed -n 's/^listening on .*:\([0-9][0-9]*\)$/\1/p' "$work/server.out" | head -1)"
    [[ -n "$port" ]] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
if [[ -z "$port" ]]; then
    echo "run.sh: keno-server did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
fi
server="http://127.0.0.1:$port"

secret_for() { printf '%042d0' "$1"; }

# The first request of a device binds its secret; bind them all before measuring, in parallel.
{
    for (( i = 0; i < devices; i++ )); do
        printf 'url = "%s/games/Velmora%%20Keno/users/bench-%d/?platform=android"\n' "$server" "$i"
        printf 'request = "PUT"\nheader = "Authorization: Device %s"\n' "$(secret_for "$i")"
        printf 'header = "Content-Type: application/json"\ndata-binary = "@%s"\n' "$profile"
        printf 'output = "/dev/null"\nwrite-out = "%%{http_code}\\n"\n'
        if (( i + 1 < devices )); then printf 'next\n'; fi
    done
} > "$work/bind.curl"
"${load[@]}" curl -s --no-progress-meter --parallel --parallel-max 64 -K "$work/bind.curl" > "$work/bind.codes" || true
bound=$(grep -c '^200$' "$work/bind.codes" || true)
if (( bound != devices )); then
    echo "run.sh: only $bound of $devices devices could save a profile (HTTP statuses: $(sort "$work/bind.codes" | uniq -c | tr -s ' \n' ' '))" >&2
    exit 1
fi
check=$(curl -s -H "Authorization: Device $(secret_for $(( devices - 1 )))" \
    "$server/games/Velmora%20Keno/users/bench-$(( devices - 1 ))/")
[[ "$check" == *'"success":true'* && "$check" == *'"player":'* ]] || {
    echo "run.sh: a bound device cannot restore its profile: ${check:0:200}" >&2; exit 1; }
# What the admin token opens is there too; the bench itself only drives the game routes.
curl -sf -H "Authorization: Bearer $(cat "$work/admin-token")" "$server/admin/profiles/bench-0" >/dev/null || {
    echo "run.sh: the admin API does not answer" >&2; exit 1; }

# --- nginx, as an unprivileged master with everything under a temporary prefix -------------------
nginx_dir="$work/nginx"
mkdir -p "$nginx_dir/www/Badges" "$nginx_dir/tmp"
cp "$profile" "$nginx_dir/www/profile.json"
cp "$badge" "$nginx_dir/www/Badges/"
nginx_port="$(free_port)"
cat > "$nginx_dir/nginx.conf" <<EOF
worker_processes $socket_threads;
worker_rlimit_nofile $(( max_conns * 2 + 1024 ));
daemon off;
pid $nginx_dir/nginx.pid;
error_log $nginx_dir/error.log warn;
events { worker_connections $(( max_conns + 1024 )); }
http {
    access_log off;
    client_body_temp_path $nginx_dir/tmp/body;
    proxy_temp_path $nginx_dir/tmp/proxy;
    fastcgi_temp_path $nginx_dir/tmp/fastcgi;
    uwsgi_temp_path $nginx_dir/tmp/uwsgi;
    scgi_temp_path $nginx_dir/tmp/scgi;
    keepalive_requests 1000000;
    server {
        listen 127.0.0.1:$nginx_port;
        root $nginx_dir/www;
        default_type application/json;
    }
}
EOF
chmod -R a+rX "$work"
nginx_cmd=(nginx -p "$nginx_dir" -c "$nginx_dir/nginx.conf" -e "$nginx_dir/error.log")
if [[ "$(id -u)" == 0 ]]; then
    chown -R nobody "$nginx_dir"
    "${pin[@]}" setpriv --reuid=nobody --regid=nogroup --clear-groups "${nginx_cmd[@]}" &
else
    "${pin[@]}" "${nginx_cmd[@]}" &
fi
nginx_pid=$!
for _ in $(seq 100); do
    curl -sf -o /dev/null "http://127.0.0.1:$nginx_port/profile.json" && break
    kill -0 "$nginx_pid" 2>/dev/null || { echo "run.sh: nginx did not start" >&2; cat "$nginx_dir/error.log" >&2; exit 1; }
    sleep 0.1
done

# --- the matrix ---------------------------------------------------------------------------------
run_wrk() {  # connections url mode [path] -> "rps p50_ms p99_ms errors"
    local c="$1" url="$2" mode="$3" extra="${4:-$profile}" threads="$wrk_threads" line
    (( threads > c )) && threads=$c
    line=$("${load[@]}" wrk -t "$threads" -c "$c" -d "${duration}s" --timeout 10s -s "$here/profile.lua" "$url" \
               -- "$mode" "$devices" "$extra" | grep '^RESULT ' || true)
    [[ -n "$line" ]] || { echo "0 0 0 wrk-failed"; return; }
    awk '{ errors = $6 + $7 + $8 + $9 + $10;
           printf "%.0f %.2f %.2f %d\n", $2 / $3, $4 / 1000, $5 / 1000, errors }' <<<"$line"
}

# Warm both servers (page cache, connection setup, SQLite statement caches) before measuring.
"${load[@]}" wrk -t 2 -c 32 -d 2s -s "$here/profile.lua" "$server" -- get "$devices" "$profile" >/dev/null
"${load[@]}" wrk -t 2 -c 32 -d 2s -s "$here/profile.lua" "http://127.0.0.1:$nginx_port" -- static 1 "$profile" >/dev/null
"${load[@]}" wrk -t 2 -c 32 -d 1s -s "$here/profile.lua" "$server" -- path 1 "/content/Badges/$badge_name" >/dev/null

# The save ceiling: the same documents upserted by one thread straight into SQLite, on the same disk.
upsert_rps=$(KENO_BENCH_PROFILE="$profile" KENO_BENCH_DEVICES="$devices" KENO_BENCH_DIR="$work" \
    "${pin[@]}" "$upsert_bin" --benchmark_min_time="$duration" --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; print(int(json.load(sys.stdin)["benchmarks"][0]["items_per_second"]))')

server_desc="keno-server defaults"
[[ -n "$server_threads$server_workers" ]] && server_desc="keno-server --threads ${server_threads:-default} --workers ${server_workers:-default}"
pinned="unpinned"
[[ -n "$cores" ]] && pinned="keno-server, nginx ($socket_threads workers) and the upsert loop on cores $cores"
[[ -n "$load_cores" ]] && pinned="$pinned, wrk on cores $load_cores"
printf '\nkeno-server bench: nproc %s, wrk %s threads, %s s per cell, %s devices, %s-byte profile, %s-byte badge, %s, SQLite (WAL) in %s\n%s\n' \
    "$machine_cores" "$wrk_threads" "$duration" "$devices" "$profile_bytes" "$(wc -c < "$badge")" "$server_desc" \
    "${TMPDIR:-/tmp}" "$pinned"
printf 'SQLite upsert loop (same documents, WAL, synchronous=NORMAL, one thread): %s saves/s\n' "$upsert_rps"
printf '%-6s  %-24s  %10s  %8s  %8s  %7s  %11s\n' "conns" "what" "req/s" "p50 ms" "p99 ms" "errors" "of ceiling"
declare -A summary
for c in $connections; do
    read -r n_rps n_p50 n_p99 n_err < <(run_wrk "$c" "http://127.0.0.1:$nginx_port" static)
    read -r g_rps g_p50 g_p99 g_err < <(run_wrk "$c" "$server" get)
    read -r p_rps p_p50 p_p99 p_err < <(run_wrk "$c" "$server" put)
    read -r nb_rps nb_p50 nb_p99 nb_err < <(run_wrk "$c" "http://127.0.0.1:$nginx_port" path "/Badges/$badge_name")
    read -r b_rps b_p50 b_p99 b_err < <(run_wrk "$c" "$server" path "/content/Badges/$badge_name")
    ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f %%", 100 * a / b; else print "-" }'; }
    row() { printf '%-6s  %-24s  %10s  %8s  %8s  %7s  %11s\n' "$c" "$@"; }
    row "GET profile (restore)" "$g_rps" "$g_p50" "$g_p99" "$g_err" "$(ratio "$g_rps" "$n_rps")"
    row "nginx static 3 KB" "$n_rps" "$n_p50" "$n_p99" "$n_err" "100 %"
    row "PUT profile (save)" "$p_rps" "$p_p50" "$p_p99" "$p_err" "$(ratio "$p_rps" "$upsert_rps")"
    row "GET badge picture" "$b_rps" "$b_p50" "$b_p99" "$b_err" "$(ratio "$b_rps" "$nb_rps")"
    row "nginx static badge" "$nb_rps" "$nb_p50" "$nb_p99" "$nb_err" "100 %"
    summary[$c]="$(ratio "$g_rps" "$n_rps")|$(ratio "$p_rps" "$upsert_rps")|$(ratio "$b_rps" "$nb_rps")|$g_p99"
done
echo
for c in $connections; do
    IFS='|' read -r get_ratio put_ratio badge_ratio get_p99 <<<"${summary[$c]}"
    printf 'at %s connections: GET profile %s of nginx (goal 50 %%), PUT profile %s of the SQLite upsert loop (goal 60 %%), badge %s of nginx (goal 50 %%), GET p99 %s ms\n' \
        "$c" "$get_ratio" "$put_ratio" "$badge_ratio" "$get_p99"
done
if grep -qi 'error' "$work/server.log"; then
    echo "keno-server logged errors during the run:"
    grep -i 'error' "$work/server.log" | sort | uniq -c | sort -rn | head -5
fi
