#!/usr/bin/env bash
# Frame CPU time (update + render of every frame) and resident memory of the real game, headless:
# a table mid-draw (autoplay) and the table under the big-win overlay, at 2208×1242 and 1280×720;
# every room's bonus game played through (2208×1242); and resident memory after one bonus game and
# after about fifty.
# Usage: bench/render/run.sh [path to a built keno, default build/release/apps/keno]
set -euo pipefail
keno="${1:-build/release/apps/keno}"
[ -x "$keno" ] || { echo "bench/render: no keno at $keno (make build-release first)" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "cores: $(nproc)"
for size in 2208x1242 1280x720; do
  rm -rf "$work/d"
  printf 'mid-draw  %-10s ' "$size"
  "$keno" --headless --offline --seed 7 --log-level warn --data-dir "$work/d" \
    --autoplay 30 --location Classic --picks 8 --bet 10 --frame-stats "$size" | grep 'frames (update' | sed 's/^keno: //'
  rm -rf "$work/d"
  printf 'big win   %-10s ' "$size"
  "$keno" --headless --offline --seed 7 --log-level warn --data-dir "$work/d" \
    --scene big-win --seconds 8 --frame-stats "$size" | grep 'frames (update' | sed 's/^keno: //'
done

# Each bonus game, tapped through to its end (the pony race's three races take the longest).
for room in "Frontier" "Sea of Treasures" "Old Grove" "Omega Centauri" "The Lost City" "Caravan" "Neanderthal" "Hrodijord"; do
  rm -rf "$work/d"
  printf 'bonus %-16s 2208x1242 ' "$room"
  "$keno" --headless --offline --seed 7 --log-level warn --data-dir "$work/d" \
    --scene bonus --location "$room" --bonus-taps 20 --seconds 32 --frame-stats 2208x1242 | grep 'frames (update' | sed 's/^keno: //'
done

# Memory: a level-25 player with powerups plays Caravan (two picks, powerup odds: a bonus game in
# about every other round) for 3 rounds, then for 110; the resident size at the end is compared.
if command -v sqlite3 >/dev/null; then
  for rounds in 3 110; do
    rm -rf "$work/m"
    "$keno" --headless --offline --seconds 1 --log-level warn --data-dir "$work/m" >/dev/null
    sqlite3 "$work/m/prefs.db" "UPDATE prefs SET value = json_set(value, '\$.level', 25, '\$.coins', 1000000, '\$.powerups', 500) WHERE key = 'UserInfo';"
    "$keno" --headless --offline --seed 7 --log-level warn --data-dir "$work/m" --autoplay "$rounds" \
      --location Caravan --picks 2 --bet 10 --powerup --summary "$work/s.json" --frame-stats 1280x720 \
      | grep 'frames (update' | sed "s/^keno: /memory, $rounds rounds: /"
    printf '  bonus games in that run: %s\n' "$(grep -o '"bonusGames": [0-9]*' "$work/s.json" | grep -o '[0-9]*$')"
  done
else
  echo "memory after bonus games: skipped (no sqlite3 to give the player a level-25 profile)"
fi
