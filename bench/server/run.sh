#!/usr/bin/env bash
# Load test of keno-server on loopback: the client's profile restore (GET) and save (PUT) of a 3 KB
# profile and a ~20 KB badge picture at 64, 256 and 1,000 connections, next to nginx serving the same
# bytes as static files (about as fast as any HTTP server answers on this machine) and to a bare
# SQLite upsert loop of the same documents with the server's journal and sync settings (the most any
# save path on this disk can reach).
#
#   bench/server/run.sh [--duration S] [--rounds N] [--server-bin PATH] [--upsert-bin PATH] [--threads N]
#                       [--server-threads N] [--server-workers N] [--devices N]
#                       [--connections "64 256 1000"] [--cores LIST] [--load-cores LIST]
#
# The whole matrix runs --rounds times (default 3), nginx and keno-server cell by cell and the upsert
# loop once per round, so a change in the machine's load shows in both sides of a ratio. Each cell is
# warmed for a second at its own connection count first. Every round's figures are printed; the
# ratios and the goal lines are the medians of the rounds' ratios.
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
rounds=3
warmup=1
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

usage() { sed -n '2,/^set /p' "${BASH_SOURCE[0]}" | grep '^#' | sed 's/^# \{0,1\}//'; }

while [[ $# -gt 0 ]]; do
    case "$1" in
        --duration) duration="$2"; shift 2 ;;
        --rounds) rounds="$2"; shift 2 ;;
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

for n in "$duration" "$devices" "$rounds"; do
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
# CPU time of the measured cores and of what this script runs there, as "busy ours seconds": the rest
# of busy is other programs on those cores, which the scheduler puts there whenever a measured thread
# sleeps (idle-priority builds included).
cpu_snapshot() {
    python3 - "$cores" "$server_pid" "$nginx_pid" <<'PY'
import os, sys, time
cores, pids = sys.argv[1], [p for p in sys.argv[2:] if p]
wanted = set()
for part in cores.split(","):
    low, _, high = part.partition("-")
    wanted.update(range(int(low), int(high or low) + 1))
busy = 0
for line in open("/proc/stat"):
    name, *fields = line.split()
    if name.startswith("cpu") and name[3:].isdigit() and int(name[3:]) in wanted:
        user, nice, system, idle, iowait, irq, softirq, steal = (int(x) for x in fields[:8])
        # Ticks in interrupts count against the process they interrupted; time the host took (steal)
        # counts against nobody here, and is the others' too.
        busy += user + nice + system + irq + softirq + steal
def with_children(pid):
    found = [pid]
    try:
        for task in os.listdir("/proc/%s/task" % pid):
            found += open("/proc/%s/task/%s/children" % (pid, task)).read().split()
    except OSError:
        pass
    return found
ours = 0
for pid in {c for p in pids for c in with_children(p)}:
    try:
        fields = open("/proc/%s/stat" % pid).read().rsplit(")", 1)[1].split()
        ours += int(fields[11]) + int(fields[12])
    except OSError:
        pass
print(busy, ours, time.monotonic())
PY
}

# Share of the measured cores that other programs took between two snapshots, in per cent.
foreign_share() {
    awk -v a="$1" -v b="$2" -v n="$(taskset -c "$cores" nproc)" -v hz="$(getconf CLK_TCK)" 'BEGIN {
        split(a, x, " "); split(b, y, " ");
        seconds = y[3] - x[3];
        if (seconds <= 0) { print 0; exit }
        share = 100 * ((y[1] - x[1]) - (y[2] - x[2])) / (n * hz * seconds);
        printf "%.0f\n", share < 0 ? 0 : share }'
}

run_wrk() {  # connections url mode [path] -> "rps p50_ms p99_ms errors others%"
    local c="$1" url="$2" mode="$3" extra="${4:-$profile}" threads="$wrk_threads" line
    (( threads > c )) && threads=$c
    # The same connection count for a moment first: page cache, allocator and the server's statement
    # caches settle outside the measurement.
    "${load[@]}" wrk -t "$threads" -c "$c" -d "${warmup}s" --timeout 10s -s "$here/profile.lua" "$url" \
        -- "$mode" "$devices" "$extra" >/dev/null 2>&1 || true
    local before="" after="" others="-"
    [[ -n "$cores" ]] && before="$(cpu_snapshot)"
    line=$("${load[@]}" wrk -t "$threads" -c "$c" -d "${duration}s" --timeout 10s -s "$here/profile.lua" "$url" \
               -- "$mode" "$devices" "$extra" | grep '^RESULT ' || true)
    [[ -n "$cores" ]] && after="$(cpu_snapshot)" && others="$(foreign_share "$before" "$after")"
    [[ -n "$line" ]] || { echo "0 0 0 wrk-failed $others"; return; }
    awk -v others="$others" '{ errors = $6 + $7 + $8 + $9 + $10;
           printf "%.0f %.2f %.2f %d %s\n", $2 / $3, $4 / 1000, $5 / 1000, errors, others }' <<<"$line"
}

# Warm both servers (page cache, connection setup, SQLite statement caches) before measuring.
"${load[@]}" wrk -t 2 -c 32 -d 2s -s "$here/profile.lua" "$server" -- get "$devices" "$profile" >/dev/null
"${load[@]}" wrk -t 2 -c 32 -d 2s -s "$here/profile.lua" "http://127.0.0.1:$nginx_port" -- static 1 "$profile" >/dev/null
"${load[@]}" wrk -t 2 -c 32 -d 1s -s "$here/profile.lua" "$server" -- path 1 "/content/Badges/$badge_name" >/dev/null

server_desc="keno-server defaults"
[[ -n "$server_threads$server_workers" ]] && server_desc="keno-server --threads ${server_threads:-default} --workers ${server_workers:-default}"
pinned="unpinned"
[[ -n "$cores" ]] && pinned="keno-server, nginx ($socket_threads workers) and the upsert loop on cores $cores"
[[ -n "$load_cores" ]] && pinned="$pinned, wrk on cores $load_cores"
printf '\nkeno-server bench: nproc %s, load average %s, wrk %s threads, %s rounds of %s s per cell, %s devices, %s-byte profile, %s-byte badge, %s, SQLite (WAL) in %s\n%s\n' \
    "$machine_cores" "$(cut -d' ' -f1-3 /proc/loadavg)" "$wrk_threads" "$rounds" "$duration" "$devices" \
    "$profile_bytes" "$(wc -c < "$badge")" "$server_desc" "${TMPDIR:-/tmp}" "$pinned"

# One line per measured cell: round, connections, what, req/s, p50 ms, p99 ms, errors, the share of the
# measured cores other programs took meanwhile.
results="$work/results"
: > "$results"
for (( round = 1; round <= rounds; round++ )); do
    # The save ceiling: the same documents upserted by one thread straight into SQLite, on the same disk.
    upsert_rps=$(KENO_BENCH_PROFILE="$profile" KENO_BENCH_DEVICES="$devices" KENO_BENCH_DIR="$work" \
        "${pin[@]}" "$upsert_bin" --benchmark_min_time="$duration" --benchmark_format=json 2>/dev/null |
        python3 -c 'import json,sys; print(int(json.load(sys.stdin)["benchmarks"][0]["items_per_second"]))')
    echo "$round - upsert $upsert_rps 0 0 0 -" >> "$results"
    for c in $connections; do
        # nginx and keno-server alternate, so both sides of a ratio see the same minute of the machine.
        for cell in "nginx static http://127.0.0.1:$nginx_port" "get get $server" "put put $server" \
                    "nginx-badge path http://127.0.0.1:$nginx_port /Badges/$badge_name" \
                    "badge path $server /content/Badges/$badge_name"; do
            read -r what mode url extra <<<"$cell"
            echo "$round $c $what $(run_wrk "$c" "$url" "$mode" ${extra:+"$extra"})" >> "$results"
        done
    done
    printf 'round %s of %s done (load average %s)\n' "$round" "$rounds" "$(cut -d' ' -f1-3 /proc/loadavg)"
done

python3 - "$results" "$connections" <<'PY'
import statistics, sys
from collections import defaultdict

rows = defaultdict(dict)
for line in open(sys.argv[1]):
    round_, conns, what, rps, p50, p99, errors, others = line.split()
    rows[(conns, what)][int(round_)] = (float(rps), float(p50), float(p99), errors, others)
upsert = {r: v[0] for r, v in rows[("-", "upsert")].items()}
rounds = sorted(upsert)
print("SQLite upsert loop (same documents, WAL, synchronous=NORMAL, one thread): %s saves/s (median %.0f)"
      % (", ".join("%.0f" % upsert[r] for r in rounds), statistics.median(upsert.values())))

# what is measured against which ceiling, and the goal for the ratio
cells = [("get", "GET profile (restore)", "nginx", 50), ("nginx", "nginx static 3 KB", None, None),
         ("put", "PUT profile (save)", "upsert", 60), ("badge", "GET badge picture", "nginx-badge", 50),
         ("nginx-badge", "nginx static badge", None, None)]

def ceiling(conns, name, r):
    return upsert.get(r, 0) if name == "upsert" else rows[(conns, name)].get(r, (0,))[0]

def errors_of(values):
    bad = [v[3] for v in values if v[3] != "0"]
    return ",".join(bad) if bad else "0"

summary = []
print("%-6s  %-22s  %-30s  %9s  %8s  %8s  %7s  %-24s  %-8s  %s"
      % ("conns", "what", "req/s per round", "median", "p50 ms", "p99 ms", "errors", "of ceiling per round", "median",
         "others on the measured cores, % per round"))
for conns in sys.argv[2].split():
    for key, label, against, goal in cells:
        got = rows[(conns, key)]
        values = [got[r] for r in rounds if r in got]
        if not values:
            continue
        ratio_text, median_ratio = "100 %", None
        if against:
            ratios = [100 * got[r][0] / ceiling(conns, against, r) for r in rounds
                      if r in got and ceiling(conns, against, r) > 0]
            if ratios:
                median_ratio = statistics.median(ratios)
                ratio_text = ", ".join("%.1f" % x for x in ratios)
        print("%-6s  %-22s  %-30s  %9.0f  %8.2f  %8.2f  %7s  %-24s  %-8s  %s"
              % (conns, label, ", ".join("%.0f" % v[0] for v in values), statistics.median(v[0] for v in values),
                 statistics.median(v[1] for v in values), statistics.median(v[2] for v in values),
                 errors_of(values), ratio_text, "-" if median_ratio is None else "%.1f %%" % median_ratio,
                 ", ".join(v[4] for v in values)))
        summary.append((conns, key, median_ratio, [v[2] for v in values]))
print()
for conns in sys.argv[2].split():
    medians = {key: ratio for c, key, ratio, _ in summary if c == conns}
    p99s = next((p for c, key, _, p in summary if c == conns and key == "get"), [])
    fmt = lambda x: "-" if x is None else "%.1f %%" % x
    print("at %s connections: GET profile %s of nginx (goal 50 %%), PUT profile %s of the SQLite upsert loop "
          "(goal 60 %%), badge %s of nginx (goal 50 %%), GET p99 %s ms (median %.2f; goal under 50 ms at 1000)"
          % (conns, fmt(medians.get("get")), fmt(medians.get("put")), fmt(medians.get("badge")),
             ", ".join("%.2f" % p for p in p99s), statistics.median(p99s) if p99s else 0))
PY
if grep -qi 'error' "$work/server.log"; then
    echo "keno-server logged errors during the run:"
    grep -i 'error' "$work/server.log" | sort | uniq -c | sort -rn | head -5
fi
