#!/usr/bin/env bash
# The game's frame costs as ratios to a bare SDL/OpenGL loop of our own (bench/bare_loop.cpp),
# measured side by side in one run: interleaved rounds (level, menu, empty, 10x, particles, bare,
# then again), each program headless at 720x1280 drawing offscreen on Mesa's software rasteriser.
#
#   tools/bench.sh [BUILD_DIR]        (default build/release; ROUNDS=5 FRAMES=600 to change)
#
# Scenes: the whack-a-slacker level played by tests/e2e/whack_win.script from the core scene; the
# main menu (the core scene left alone); scenes/bench/Empty.json (a camera only);
# scenes/bench/TenfoldCore.json (the level with ten times its cubicles, played by the same
# script); scenes/bench/Particles.json (10,000 particles). Per scene it prints, from the medians
# over the rounds:
#   cpu/frame      process CPU per frame (all threads: the rasteriser's too), ms and x the bare loop
#   main ms        the game thread's CPU per frame, ms, and x the level's (the script's own work, finding
#                  what it taps, is taken out: see app/BenchReport.h)
#   rss            peak resident memory, x the bare loop's
#   start          cold start (process launch to the first frame shown), x the bare loop's
#   hitch          longest frame in the 60 from the last scene load (the level's own start), x the
#                  run's median frame (wall time)
#   load ms        the last scene load (for the level: the level's own), done between frames with
#                  the GPU warm-up after it, ms
#   allocs         heap allocations in a steady frame: median and max over the steady frames
#   draws, tris    per frame, median
# The raw --bench output of every run is kept in $BENCH_OUT (default a temporary folder).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
rounds=${ROUNDS:-5}
frames=${FRAMES:-600}
game="$build/app/office-hours"
bare="$build/bench/bare-loop"
for b in "$game" "$bare"; do
  [ -x "$b" ] || { echo "tools/bench.sh: $b is missing; build the release preset first" >&2; exit 2; }
done
python3 bench/make_scenes.py
out=${BENCH_OUT:-$(mktemp -d "${TMPDIR:-/tmp}/oh-bench-XXXXXX")}
mkdir -p "$out"
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe

# The whack-a-slacker level's stage is its place in the level list.
stage=$(grep -o 'scenes/levels/[A-Za-z0-9_]*\.json' content/scenes/Core.json | grep -n WhackASlacker | cut -d: -f1)
stage=$((stage - 1))

scenes=(level menu empty tenfold particles bare)
run() {  # run SCENE ROUND: one run, its --bench output in $out/SCENE.ROUND, its launch time first
  local name=$1 r=$2 data="$out/data-$1-$2"
  local common=(--headless --release --no-analytics --data-dir "$data" --frames "$frames" --bench
                --screenshot "$out/$name.png")
  local cmd
  case $name in
    level) cmd=("$game" "${common[@]}" --stage "$stage" --script tests/e2e/whack_win.script) ;;
    menu) cmd=("$game" "${common[@]}") ;;
    empty) cmd=("$game" "${common[@]}" --scene bench/Empty) ;;
    tenfold) cmd=("$game" "${common[@]}" --scene bench/TenfoldCore --script tests/e2e/whack_win.script) ;;
    particles) cmd=("$game" "${common[@]}" --scene bench/Particles) ;;
    bare) cmd=("$bare" --headless --frames "$frames") ;;
  esac
  local launched=$EPOCHREALTIME
  "${cmd[@]}" >"$out/$name.$r.raw" 2>&1 || { echo "tools/bench.sh: $name failed (see $out/$name.$r.raw)" >&2; exit 1; }
  { echo "launched: $launched"; cat "$out/$name.$r.raw"; } >"$out/$name.$r"
  rm -rf "$data"
}
for ((r = 1; r <= rounds; ++r)); do
  for s in "${scenes[@]}"; do run "$s" "$r"; done
done

python3 - "$out" "$rounds" "${scenes[@]}" <<'PY'
import re, statistics, sys
out, rounds, scenes = sys.argv[1], int(sys.argv[2]), sys.argv[3:]

def parse(path):
    t = open(path).read()
    g = lambda pat: float(re.search(pat, t, re.M).group(1))
    d = {}
    d["main"] = g(r"^bench: .*?median ([0-9.]+) ms")
    d["cpu"] = g(r"^bench process cpu: .*?median ([0-9.]+) ms")
    d["wall"] = g(r"^bench wall: .*?median ([0-9.]+) ms")
    d["rss"] = g(r"^bench peak rss: ([0-9]+) kB")
    d["start"] = g(r"^bench first frame shown: ([0-9.]+) s") - g(r"^launched: ([0-9.]+)")
    m = re.search(r"^bench scene start: longest frame ([0-9.]+) ms .*median frame ([0-9.]+) ms", t, re.M)
    d["hitch"] = float(m.group(1)) / float(m.group(2))
    m = re.search(r"^bench scene loads between frames: ([0-9]+), the last ([0-9.]+) ms", t, re.M)
    d["load"] = float(m.group(2)) if m and int(m.group(1)) > 0 else None
    for key, label in (("draws", "draws"), ("tris", "triangles"), ("tex", "texture bytes"), ("allocs", "allocations")):
        m = re.search(rf"^bench {label}: median ([0-9]+), max ([0-9]+) per frame; steady frames: median ([0-9]+), max ([0-9]+)", t, re.M)
        d[key] = (int(m.group(1)), int(m.group(3)), int(m.group(4))) if m else None
    return d

runs = {s: [parse(f"{out}/{s}.{r}") for r in range(1, rounds + 1)] for s in scenes}
med = lambda s, k: statistics.median(x[k] for x in runs[s])
bare, level = "bare", "level"
print(f"{rounds} interleaved rounds; medians over the rounds; ratios side by side in this run")
print(f"{'scene':<10} {'cpu/frame ms':>12} {'x bare':>7} {'main ms':>8} {'x level':>8} {'rss x':>6} {'start x':>8} "
      f"{'hitch x':>8} {'load ms':>8} {'allocs med/max':>15} {'draws':>6} {'tris':>7} {'tex B':>8}")
for s in scenes:
    def counter(k, i):
        v = [x[k][i] for x in runs[s] if x[k]]
        return "-" if not v else str(int(statistics.median(v)) if i < 2 else max(v))
    allocs = "-" if counter("allocs", 1) == "-" else f"{counter('allocs', 1)}/{counter('allocs', 2)}"
    loads = [x["load"] for x in runs[s] if x["load"] is not None]
    load = format(statistics.median(loads), '.1f') if loads else "-"
    print(f"{s:<10} {med(s,'cpu'):12.3f} {med(s,'cpu')/med(bare,'cpu'):7.2f} {med(s,'main'):8.3f} "
          f"{med(s,'main')/med(level,'main'):8.2f} {med(s,'rss')/med(bare,'rss'):6.2f} "
          f"{med(s,'start')/med(bare,'start'):8.2f} {'-' if s == bare else format(med(s,'hitch'), '.2f'):>8} {load:>8} {allocs:>15} "
          f"{counter('draws',0):>6} {counter('tris',0):>7} {counter('tex',0):>8}")
print(f"bare loop: cpu/frame {med(bare,'cpu'):.3f} ms, main {med(bare,'main'):.3f} ms, peak rss {med(bare,'rss')/1024:.0f} MB, "
      f"cold start {med(bare,'start')*1000:.0f} ms")
PY
echo "raw output: $out"
