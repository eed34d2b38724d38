#!/usr/bin/env bash
# Rounds per second of the whole game headless (start-up, lobby, table, goals, saves; the bot presses
# the real buttons) at normal and fast ball speed, and of keno-rtp's table rounds: instant, and with a
# powerup in every room (a bonus game about every other round).
# Usage: bench/rounds/run.sh [build folder, default build/release]
#        KENO_TASKSET="taskset -c 4" bench/rounds/run.sh
set -euo pipefail
build="${1:-build/release}"
keno="$build/apps/keno"
rtp="$build/apps/keno-rtp"
[ -x "$keno" ] && [ -x "$rtp" ] || { echo "bench/rounds: no keno or keno-rtp in $build" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pin=(${KENO_TASKSET:-})
rounds="${KENO_ROUNDS:-1000}"

echo "cores: $(nproc)${KENO_TASKSET:+ (pinned: $KENO_TASKSET)}, load: $(cut -d' ' -f1-3 /proc/loadavg)"
# A player who never runs out of coins, so every run plays all its rounds.
cat >"$work/rich.json" <<'JSON'
{ "forcePush": false, "username": "Bench", "coins": 100000000, "level": 1, "experience": 0, "powerups": 0,
  "plays": 1, "collections": { "_timedChallengeProgress": [], "_tags": [] } }
JSON
# The sandbox store's signing key is made on an install's first start (an RSA key: a random tenth of
# a second or more); made once here, so that every run below times the rounds, not the key.
"$keno" --headless --offline --seconds 0.1 --log-level error --data-dir "$work/key" >/dev/null
for speed in normal fast; do
  rm -rf "$work/d"
  mkdir -p "$work/d"
  cp "$work/key/sandbox-store-key.pem" "$work/d/"
  start=$(date +%s.%N)
  "${pin[@]}" "$keno" --headless --offline --seed 7 --log-level warn --data-dir "$work/d" --profile "$work/rich.json" \
    --speed "$speed" --autoplay "$rounds" --location Classic --picks 5 --bet 10 >/dev/null
  end=$(date +%s.%N)
  printf 'keno headless, %-6s %5d rounds: %6.0f rounds/s (start-up included)\n' "$speed" "$rounds" \
    "$(awk -v n="$rounds" -v a="$start" -v b="$end" 'BEGIN { print n / (b - a) }')"
done
rate() { grep -o '"roundsPerSecond": *[0-9.]*' | grep -o '[0-9.]*$'; }
printf 'keno-rtp rounds, 8 picks, instant: %6.0f rounds/s\n' \
  "$("${pin[@]}" "$rtp" rounds --picks 8 --rounds 200000 --seed 3 --json | rate)"
for room in Frontier "Sea of Treasures" "Old Grove" "Omega Centauri" "The Lost City" Caravan Neanderthal Hrodijord; do
  printf 'keno-rtp rounds --powerup, %-16s %6.0f rounds/s\n' "$room" \
    "$("${pin[@]}" "$rtp" rounds --location "$room" --picks 2 --rounds 3000 --powerup --seed 1 --json | rate)"
done
