#!/usr/bin/env bash
# Frame CPU time (update + render of every frame) and resident memory of the real game, headless:
# a table mid-draw (autoplay) and the table under the big-win overlay, at 2208×1242 and 1280×720.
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
