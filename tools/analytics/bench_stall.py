#!/usr/bin/env python3
"""Frame cost of the level with analytics on against a collector that stalls every request, beside
the same level with analytics off, in one run of this script (pairs interleaved, so both see the
same machine). Prints the medians of the game thread's per-frame CPU time and their ratio.

    tools/analytics/bench_stall.py [--pairs 5] [--stall 5] [--build build/release]

Exit code 0 when the median with analytics is within --tolerance (default 5 %) of the one without.
"""
import argparse
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kill_soak import ROOT, level_stage  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pairs", type=int, default=5)
    ap.add_argument("--stall", type=float, default=5)
    ap.add_argument("--tolerance", type=float, default=0.05)
    ap.add_argument("--build", default=os.path.join(ROOT, "build/release"))
    ap.add_argument("--render", action="store_true", help="render offscreen too (needs EGL)")
    args = ap.parse_args()
    game = os.path.join(args.build, "app/office-hours")
    collector_bin = os.path.join(args.build, "tools/test_collector/office-hours-test-collector")
    work = tempfile.mkdtemp(prefix="oh-bench-stall-")
    port_file = os.path.join(work, "port")
    collector = subprocess.Popen([collector_bin, "--port", "0", "--port-file", port_file, "--mode", "stall",
                                  "--stall", str(args.stall), "--max-seconds", "1800"], stdout=subprocess.DEVNULL)
    for _ in range(200):
        if os.path.exists(port_file) and open(port_file).read().strip():
            break
        time.sleep(0.05)
    env = dict(os.environ, OH_ANALYTICS_GAME_KEY="testgamekey", OH_ANALYTICS_SECRET_KEY="test-secret",
               OH_ANALYTICS_URL="http://127.0.0.1:" + open(port_file).read().strip(), SDL_AUDIODRIVER="dummy")
    stage = str(level_stage())
    script = os.path.join(ROOT, "tests/e2e/whack_win.script")
    medians = {"off": [], "on": []}
    walls = {"off": [], "on": []}
    for i in range(args.pairs):
        for mode in (("off", "on") if i % 2 == 0 else ("on", "off")):
            data = os.path.join(work, "data-%s-%d" % (mode, i))
            cmd = [game, "--headless", "--release", "--data-dir", data, "--stage", stage, "--script", script,
                   "--quit-after-level", "--bench"]
            if args.render:
                cmd += ["--screenshot", os.path.join(work, "last.png")]
            if mode == "off":
                cmd.append("--no-analytics")
            started = time.time()
            out = subprocess.run(cmd, capture_output=True, text=True, env=env, cwd=ROOT, timeout=120).stdout
            walls[mode].append(time.time() - started)
            m = re.search(r"^bench: .*?median ([0-9.]+) ?(ms|us)", out, re.M)
            if not m:
                sys.exit("no bench line in:\n" + out)
            value = float(m.group(1)) * (1000 if m.group(2) == "ms" else 1)
            medians[mode].append(value)
    collector.send_signal(signal.SIGTERM)
    collector.wait(timeout=10)
    off, on = statistics.median(medians["off"]), statistics.median(medians["on"])
    print("collector stalls every request %.1f s; %d pairs" % (args.stall, args.pairs))
    print("median frame CPU, analytics off: %.1f us  %s" % (off, medians["off"]))
    print("median frame CPU, analytics on:  %.1f us  %s" % (on, medians["on"]))
    print("ratio on/off: %.3f; wall seconds per run off %.2f, on %.2f (the exit waits at most 2 s)" %
          (on / off, statistics.median(walls["off"]), statistics.median(walls["on"])))
    return 0 if on <= off * (1 + args.tolerance) else 1


if __name__ == "__main__":
    sys.exit(main())
