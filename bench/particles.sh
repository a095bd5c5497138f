#!/usr/bin/env bash
# The particle system's cost beside another build's, in one run:
#   bench/particles.sh OLD_PARTICLE_BENCH [NEW_PARTICLE_BENCH]     (new: build/release/bench/particle_bench)
# Build OLD from the commit to compare against (same preset). The rounds alternate the two
# programs so that the machine's load falls on both alike; prints each benchmark's median time
# per frame over the rounds, its allocations per frame, and the ratio old / new.
set -euo pipefail
cd "$(dirname "$0")/.."
old=${1:?usage: bench/particles.sh OLD_PARTICLE_BENCH [NEW_PARTICLE_BENCH]}
new=${2:-build/release/bench/particle_bench}
rounds=${ROUNDS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/oh-particle-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
for ((r = 0; r < rounds; ++r)); do
  for side in old new; do
    bin=$old; [ "$side" = new ] && bin=$new
    "$bin" --benchmark_format=csv 2>/dev/null | grep '^"BM_' >>"$work/$side.csv"
  done
done
python3 - "$work/old.csv" "$work/new.csv" <<'PY'
import csv, statistics, sys
def load(path):
    out = {}
    for row in csv.reader(open(path)):
        # name, iterations, real_time, cpu_time, time_unit, ..., then the user counters
        out.setdefault(row[0], []).append((float(row[3]), row[-2], row[-1]))
    return out
old, new = load(sys.argv[1]), load(sys.argv[2])
print(f"{'benchmark':26s} {'old us':>9s} {'new us':>9s} {'old/new':>8s}  allocs/frame old, new")
for name in old:
    o = statistics.median(t for t, _, _ in old[name]); n = statistics.median(t for t, _, _ in new[name])
    print(f"{name:26s} {o:9.1f} {n:9.1f} {o / n:8.2f}  {old[name][0][1]}, {new[name][0][1]}")
PY
