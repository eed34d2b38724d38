#!/usr/bin/env bash
# Frame CPU time (update + render of every frame after the loading screen) and resident memory of the
# real game, headless, per scene and size: p50, p99, max, the frames over 16 ms, and resident memory
# at the start and end of the scene. Scenes: the table mid-draw (autoplay), the lobby, the big-win
# overlay, the message box opening, and every --scene the build offers (bonus wheel, rewards, …;
# one the build does not know is skipped), and every room's bonus game tapped through to its end; then
# resident memory after a run with one bonus game and one with about fifty.
# Usage: bench/render/run.sh [path to a built keno, default build/release/apps/keno]
#        KENO_TASKSET="taskset -c 0,1" bench/render/run.sh   (the figures on two cores)
set -euo pipefail
keno="${1:-build/release/apps/keno}"
[ -x "$keno" ] || { echo "bench/render: no keno at $keno (make build-release first)" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pin=(${KENO_TASKSET:-})

echo "cores: $(nproc)${KENO_TASKSET:+ (pinned: $KENO_TASKSET)}"
# A player with coins for the fifty rounds of the mid-draw scene (a new player's 100 run out first).
rich=""
if command -v sqlite3 >/dev/null; then
  rich="$work/rich"
  "$keno" --headless --offline --seconds 1 --log-level warn --data-dir "$rich" >/dev/null
  sqlite3 "$rich/prefs.db" "UPDATE prefs SET value = json_set(value, '\$.coins', 1000000) WHERE key = 'UserInfo';"
fi
run() {
  local label="$1" size="$2"
  shift 2
  rm -rf "$work/d"
  if [ "$label" = mid-draw ] && [ -n "$rich" ]; then cp -r "$rich" "$work/d"; fi
  local out
  if out="$("${pin[@]}" "$keno" --headless --offline --seed 7 --log-level warn --data-dir "$work/d" \
      --frame-stats "$size" "$@" 2>"$work/err")"; then
    printf '%-14s %-10s %s\n' "$label" "$size" "$(grep 'frames (update' <<<"$out" | sed 's/^keno: //')"
  elif grep -q -- '--scene' "$work/err"; then
    printf '%-14s %-10s (no such scene in this build)\n' "$label" "$size"
  else
    printf '%-14s %-10s failed: %s\n' "$label" "$size" "$(head -n 1 "$work/err")"
  fi
}
for size in 2208x1242 1280x720; do
  run mid-draw "$size" --autoplay 50 --location Classic --picks 8 --bet 10
  run lobby "$size" --seconds 8
  run big-win "$size" --scene big-win --seconds 8
  run popup "$size" --scene error --seconds 6
  for scene in wheel wheel-spin reward reward-collect gift piggy daily-goals achievements paytable store challenges settings notification; do
    run "$scene" "$size" --scene "$scene" --seconds 8
  done
  # The pony race's three races take the longest (about 25 s).
  for room in Frontier "Sea of Treasures" "Old Grove" "Omega Centauri" "The Lost City" Caravan Neanderthal Hrodijord; do
    run "bonus-$(tr -d ' ' <<<"$room" | cut -c1-8)" "$size" --scene bonus --location "$room" --bonus-taps 20 --seconds 32
  done
done

# Memory: a level-25 player with powerups plays Caravan (two picks, powerup odds: a bonus game about
# every other round) for 3 rounds, then for 110; compare the resident size at the end.
if command -v sqlite3 >/dev/null; then
  for rounds in 3 110; do
    rm -rf "$work/m"
    "$keno" --headless --offline --seconds 1 --log-level warn --data-dir "$work/m" >/dev/null
    sqlite3 "$work/m/prefs.db" "UPDATE prefs SET value = json_set(value, '\$.level', 25, '\$.coins', 1000000, '\$.powerups', 500) WHERE key = 'UserInfo';"
    out="$("${pin[@]}" "$keno" --headless --offline --seed 7 --log-level warn --data-dir "$work/m" --autoplay "$rounds" \
      --location Caravan --picks 2 --bet 10 --powerup --summary "$work/s.json" --frame-stats 1280x720)"
    printf 'memory, %3d rounds, %s bonus games: %s\n' "$rounds" "$(grep -o '"bonusGames": [0-9]*' "$work/s.json" | grep -o '[0-9]*$')" \
      "$(grep 'frames (update' <<<"$out" | grep -o 'resident.*')"
  done
else
  echo "memory after bonus games: skipped (no sqlite3 to give the player a level-25 profile)"
fi
